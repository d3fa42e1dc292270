// The chat screen's pictures as a person meets them: a picture tapped open in the image
// browser, where a peer's address is only ever loaded from the web.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ChatTesting.h"
#include "chat/ConversationViewController.h"
#include "chat/QVChatCardCell.h"
#include "chat/QVChatImageView.h"
#include "chat/QVImageChatCard.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "media/PBPhotoBrowser.h"
#include "media/PBZoomingScrollView.h"
#include "media/QVMediaFile.h"
#include "services/ALAssetsLibrary.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"
#include "ui/TouchScreen.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UITableView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::kMe;
using testing::kPeer;
using testing::wireTime;

class ChatPicturesTest : public testing::ChatTest {
protected:
    ChatPicturesTest() {
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        chats.setMessageTaskInserter([this](const auto& message, const auto&) { sent.push_back(message); });
    }

    std::shared_ptr<ConversationViewController> open(const std::shared_ptr<QVConversation>& conversation) {
        auto screen = std::make_shared<ConversationViewController>();
        screen->setConversation(conversation);
        navigation->pushViewController(screen, false);
        settleAll();
        return screen;
    }

    void settleAll() {
        for (int round = 0; round < 4; ++round) {
            settle();
            world.clock().advance(100ms);
        }
    }

    // A finger's tap in the middle of `view`.
    void tapOn(const UIView& view) {
        const CGSize size = view.bounds().size;
        TouchScreen::current().tap(view.convertPointToView(CGPointMake(size.width / 2, size.height / 2), nullptr));
        world.clock().advance(500ms);
        settleAll();
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    std::shared_ptr<UINavigationController> navigation =
        std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    std::vector<std::shared_ptr<QVMessage>> sent;
};

// A peer's message whose picture address names a photo of this phone (a file of the app, its
// file address or an album item) opens in the browser as a picture that failed: nothing of the
// phone is shown. A picture this phone sent shows from its own file.
TEST_F(ChatPicturesTest, APeersPictureAddressNamingAPhotoOfThisPhoneShowsNothing) {
    const auto home = AppContext::current().home().documents() / "private.png";
    testing::writeFile(home, ImageCodec::encodePNG(testing::redBlueBitmap(40, 30)));
    testing::writeFile(ALAssetsLibrary::albumFolder() / "mine.png", ImageCodec::encodePNG(testing::redBlueBitmap(40, 30)));
    const std::string album = *ALAssetsLibrary::assetURLForFileName("mine.png");
    const struct {
        const char* what;
        std::string url;
    } addresses[] = {
        {"a file of the app", home.string()},
        {"its file address", "file://" + home.string()},
        {"an album item", album},
    };
    int second = 0;
    for (const auto& address : addresses) {
        nlohmann::json json = testing::receivedJson(std::string("peer-") + address.what, wireTime(10, 0, second++),
                                                    kPeer, kMe, QVConversation::kSingleChat,
                                                    QVMessage::kPictureContent);
        json["media_files"] = nlohmann::json::array({{{"type", "0"}, {"url", address.url}, {"image_width", 40}, {"image_height", 30}}});
        chats.receiveMessage(json);
    }
    const auto conversation = ConversationViewController::chatWithUser(kPeer);
    auto own = QVMessage::generateOutImageFromLocalFileMessage(home.string(), kPeer, QVConversation::kSingleChat);
    chats.sendMessage(own, conversation);
    const auto screen = open(conversation);

    const auto messages = chats.onChatQueue([&] { return conversation->messages; });
    for (const auto& message : messages) {
        if (message->content_type != QVMessage::kPictureContent) {
            continue;
        }
        const bool mine = message->incoming == false;
        SCOPED_TRACE(message->msg_id.value_or(""));
        const auto index = screen->rows().indexOf(*message);
        ASSERT_TRUE(index);
        const NSIndexPath path = NSIndexPath::indexPathForRow(*index, 0);
        screen->tableView()->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        auto* cell = dynamic_cast<QVChatCardCell*>(screen->tableView()->cellForRowAtIndexPath(path));
        ASSERT_NE(cell, nullptr);
        tapOn(*static_cast<QVImageChatCard*>(cell->cardView())->imageView());
        auto* stack = dynamic_cast<UINavigationController*>(screen->presentedViewController());
        ASSERT_NE(stack, nullptr) << "the browser opened";
        auto* browser = dynamic_cast<PBPhotoBrowser*>(stack->topViewController());
        ASSERT_NE(browser, nullptr);
        PBZoomingScrollView* page = browser->pageDisplayingPhotoAtIndex(browser->currentIndex());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(world.runUntil([&] { return page->photoImageView()->image() || page->loadingError(); }));
        EXPECT_EQ(page->photoImageView()->image() != nullptr, mine);
        EXPECT_EQ(page->loadingError() != nullptr, !mine);
        browser->doneButtonPressed();
        settleAll();
    }
}

}  // namespace
}  // namespace quelto
