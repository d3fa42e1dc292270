// A post's picture sent into a chat from the image browser's share sheet: the friend picker
// opens over the browser, the picture goes through the chat's send path at its full size, and
// the browser is back once the picker has sent it.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ChatScreensFixture.h"
#include "BaseUI-Kit/QVViewController.h"
#include "chat/ConversationViewController.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "media/QVMediaFile.h"
#include "people/ChooseContactsViewController.h"
#include "publishing/QVPublishAtom.h"
#include "support/TestPictures.h"
#include "ui/UIActionSheet.h"
#include "ui/UIButton.h"

namespace quelto::testing {
namespace {

// Appended to the picture's path when the reduced picture's route is registered. The plain address
// gets no route, so the action button is enabled only if the browser asks for exactly this suffix.
constexpr const char* kShownThumbnail = "@800w_600h_100q_1e_1x_1o.jpeg";

class PostPicturesScreen : public QVViewController {
public:
    // The screen names itself as the browser's container, so the broadcasts posted below open the
    // browser from the screen the fixture has pushed.
    UIViewController* getImageBrowerContainViewController() override { return this; }
};

class BrowserSendToChatTest : public ChatScreensTest {
protected:
    BrowserSendToChatTest() {
        // The test taps the picker's first row and expects this friend as the receiver, so a
        // second friend here could change who is picked.
        addFriend(kPeer, "阿杰", false);
        server.route("POST", "/message/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":{"send_time":"2015-03-20T12:00:09Z"}})"));
        // The test opens the browser by posting broadcasts, so the screen has to be listening
        // before the first one goes out.
        opener->setupImageBrowerNotification();
        screens.stack->pushViewController(opener, false);
        settle();
    }

    // A large picture of a post: the browser shows its thumbnail, the full size is its address.
    std::shared_ptr<QVMediaFile> postPicture() const {
        // The address lies on the test server, and the other values come back in the first case's
        // expected file. Change them in both places.
        auto picture = std::make_shared<QVMediaFile>();
        picture->id = 900;
        picture->type = "0";
        picture->url = server.baseURL() + "/pic.jpg";
        picture->size = 1'048'576;
        picture->image_width = 1600;
        picture->image_height = 1200;
        return picture;
    }

    // Reads the server's whole request log again at each call, so messages of earlier cases are
    // included. Picture downloads are skipped by method and path. A body that is not JSON makes
    // the parse throw.
    std::vector<nlohmann::json> sentMessages() const {
        std::vector<nlohmann::json> sent;
        for (const auto& request : server.requests()) {
            if (request.method == "POST" && request.path == "/message/") {
                sent.push_back(nlohmann::json::parse(request.body));
            }
        }
        return sent;
    }

    // Call this only after a broadcast has opened the browser, since the result of browserNav() is
    // dereferenced as it is.
    UINavigationController& browserStack() const { return *opener->browserNav(); }

    std::shared_ptr<PostPicturesScreen> opener = std::make_shared<PostPicturesScreen>();
};

// Whatever the browser shows, the picture behind it is sent: a post's at its full size with
// its file's fields, an avatar by its address.
TEST_F(BrowserSendToChatTest, ThePictureShownGoesToTheChosenFriendsChatThroughTheSendPath) {
    // Only the post picture's thumbnail is served: the browser shows that one.
    server.route("GET", std::string("/pic.jpg") + kShownThumbnail, pictureAnswer(80, 60));
    server.route("GET", "/avatar.jpg", pictureAnswer(40, 40));
    const auto picture = postPicture();
    auto post = std::make_shared<QVPublishAtom>();
    post->id = 7;
    post->type = QVPublishAtom::kTypeBlog;
    post->media_files = std::vector{picture};
    const std::string avatar = server.baseURL() + "/avatar.jpg";
    // The payload is a std::any because the two broadcasts carry different types: a
    // PostPictureObject for a post's picture, a std::string for an avatar.
    struct Case {
        const char* name;
        const char* broadcast;
        std::any object;
        nlohmann::json sentFile;
    };
    const Case cases[] = {
        {"a post's picture, shown reduced",
         QVViewController::kImageBrowerAction,
         QVViewController::PostPictureObject{picture, post},
         {{"id", 900}, {"type", "0"}, {"url", *picture->url}, {"size", 1'048'576}, {"image_width", 1600},
          {"image_height", 1200}}},
        {"an avatar", QVViewController::kImageBrowerFromAvatar, avatar, {{"type", "0"}, {"url", avatar}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationCenter::defaultCenter().post(Notification{c.broadcast, c.object, nullptr, {}});
        auto* browser = dynamic_cast<PBPhotoBrowser*>(browserStack().topViewController());
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(world.runUntil([&] { return browser->actionButton()->isEnabled(); })) << "the picture came";

        browser->actionButton()->tap();
        ASSERT_TRUE(browser->shareSheet());
        // The enumerator's value serves as the button's index, so the order of ShareAction has to
        // match the order of the sheet's buttons.
        browser->shareSheet()->tapButtonAtIndex(static_cast<std::size_t>(PBPhotoBrowser::ShareAction::SendToChat));
        settle();
        auto* picker = dynamic_cast<ChooseContactsViewController*>(browserStack().topViewController());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->contactMode, ChooseContactsViewController::kModeForward);
        EXPECT_TRUE(browserStack().isNavigationBarHidden()) << "the picker's own title bar shows";

        // In the second case the log already holds the first case's message. Waiting for a list
        // longer than before, not merely a filled one, keeps the checks off that old message.
        const std::size_t sentBefore = sentMessages().size();
        picker->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
        picker->doneButton()->tap();
        ASSERT_TRUE(world.runUntil([&] { return sentMessages().size() > sentBefore; }));
        const nlohmann::json sent = sentMessages().back();
        EXPECT_EQ(sent["receiver_id"].get<std::int64_t>(), kPeer);
        EXPECT_EQ(sent["content_type"], "1");
        // The whole array is compared, so a second file or an extra field fails too. The avatar is
        // expected with its type and address alone, without id or sizes.
        EXPECT_EQ(sent["media_files"], nlohmann::json::array({c.sentFile}));

        settle();
        // This compares pointers: the browser that was open before the picker has to be on top
        // again, not a new one.
        EXPECT_EQ(browserStack().topViewController(), browser) << "the picker went";
        EXPECT_FALSE(browserStack().isNavigationBarHidden());
        const auto chat = ConversationViewController::chatWithUser(kPeer);
        const auto newest = chats.onChatQueue([&] { return chat->newestMessage; });
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->content_type, QVMessage::kPictureContent);
        // Closes the browser, so that the next case's broadcast starts from the opener again.
        browser->doneButtonPressed();
        settle();
    }
}

}  // namespace
}  // namespace quelto::testing
