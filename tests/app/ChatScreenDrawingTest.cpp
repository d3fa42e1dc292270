// The chat screen drawn as a person sees it (written when QUELTO_SCREENSHOTS names a folder): a
// chat holding every card kind, the time line, texts both ways with a link, a failed send,
// voice notes both ways, a picture, an alert line, a shared post and a shared group.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "chat/ConversationViewController.h"
#include "chat/QVChatImageView.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/QVFileCache.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "support/Screenshots.h"
#include "support/SignedInUser.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UITableView.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

// Puts messages into a signed-in user's database through QVChatsManager, then opens
// ConversationViewController on the conversation and checks the drawn window. The friend's
// messages go in as JSON through receiveMessage, the user's own as generated QVMessage objects
// through sendMessage, and both kinds end up as rows of one chat. The chat queue and the world's
// loop need their turns before rows or pictures exist, so the tests pump or wait before each
// drawing. The second test needs no messages: it opens an empty chat of either type to look at its
// bar.
constexpr std::int64_t kMe = 10001;
constexpr std::int64_t kDrawnFriend = 10002;

class ChatScreenDrawingTest : public testing::WorldTest {
protected:
    ChatScreenDrawingTest() {
        testing::signInWithDatabase(kMe);
        // With keys off, labels carry their localized words, so the drawing reads as it does for a
        // person.
        LocalizedStringTable::current().setShowsKeys(false);
        // The screen's size is set before the window is made, because the window takes its frame
        // from these bounds.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        navigation->setNavigationBarHidden(true, false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Sending still goes through the manager, but the task that would deliver the message is
        // dropped here. The tests therefore need no chat server, and no send fails by itself.
        chats.setMessageTaskInserter([](const auto&, const auto&) {});
    }

    // Gives the fields every incoming message shares; the caller adds those of its content type,
    // such as text, media_files or share_id. The second is padded to two digits to keep the
    // timestamp well formed: 1 becomes 10:00:01Z and 20 becomes 10:00:20Z. It has to stay within 0
    // to 59.
    nlohmann::json fromFriend(const std::string& id, int second, std::int32_t contentType) {
        return {{"msg_id", id},
                {"send_time", "2015-03-20T10:00:" + std::string(second < 10 ? "0" : "") + std::to_string(second) + "Z"},
                {"sender", {{"id", kDrawnFriend}, {"nickname", "陈杰"}}},
                {"receiver_id", kMe},
                {"type", 0},
                {"content_type", contentType}};
    }

    QVChatsManager& chats = QVChatsManager::sharedInstance();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> navigation;
};

// Nine messages go in, five from the user and four from the friend. The wait for ten rows
// therefore also needs at least one row that is not a message, such as a time line.
TEST_F(ChatScreenDrawingTest, AChatWithEveryCardKind) {
    auto conversation = std::make_shared<QVConversation>();
    conversation->type = QVConversation::kSingleChat;
    conversation->fromUser = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
    conversation->toUserOrGroup = kDrawnFriend;
    // The conversation that insertConversation returns replaces the one built above, and the sends
    // and the screen below all use it.
    conversation = chats.insertConversation(conversation);

    nlohmann::json text = fromFriend("t1", 1, QVMessage::kTextContent);
    text["text"] = "周六的徒步你去吗？路线在 https://quelto.test/trail ，有事打 13800138000";
    chats.receiveMessage(text);
    chats.sendMessage(QVMessage::generateOutTextMessage("去！我带上相机，顺便拍些照片。", kDrawnFriend, 0), conversation);
    auto failed = QVMessage::generateOutTextMessage("几点出发？", kDrawnFriend, 0);
    chats.sendMessage(failed, conversation);
    // As the send task is dropped, the failed state is set by hand, and on the chat queue, where
    // the manager's own work on messages runs.
    chats.onChatQueue([&] { failed->messageState = QVMessage::kStateFailed; });
    nlohmann::json voice = fromFriend("v1", 20, QVMessage::kVoiceContent);
    // The address points at this machine, so drawing the note asks no outside server for the
    // recording.
    voice["media_files"] = {{{"id", 71}, {"type", "2"}, {"duration", 5000}, {"url", "https://127.0.0.1:1/v.amr"}}};
    chats.receiveMessage(voice);
    auto myVoice = QVMessage::generateOutAudioMessage("/nowhere.amr", kDrawnFriend, 0);
    // No recording lies behind the path, so the length is filled in by hand.
    myVoice->getAudio()->duration = 20000;
    chats.sendMessage(myVoice, conversation);

    const std::string picture = *QVFileCache::sharedInstance().generateCameraCacheFilePath();
    // The file has to be written before the message is made, since the message only gets its path.
    testing::writeFile(picture, ImageCodec::encodeJPEG(testing::noiseBitmap(400, 300), 0.9));
    chats.sendMessage(QVMessage::generateOutImageFromLocalFileMessage(picture, kDrawnFriend, 0), conversation);
    nlohmann::json alert = fromFriend("a1", 40, QVMessage::kAlertContent);
    alert["text"] = "你们已经是好友了，现在可以开始聊天";
    chats.receiveMessage(alert);

    QVPublishAtom activity;
    // The id is above 2147483647, so it does not fit a signed 32-bit integer.
    activity.id = 3000000001;
    activity.type = QVPublishAtom::kTypeActivity;
    activity.title = "西湖环湖徒步";
    activity.text_content = "周六早上八点断桥集合，全程约十公里。";
    chats.sendMessage(QVMessage::generateOutPublishMessage(activity, kDrawnFriend, 0), conversation);
    QVGroup group;
    group.id = 3001;
    group.group_name.set(std::string("周末徒步队"));
    group.group_description.set("每周末一起走走");
    // This outgoing message is never sent. It is generated only for its text, which is put into
    // the friend's JSON below, so the shared group arrives as an incoming card with the text the
    // app itself writes.
    auto sharedGroup = QVMessage::generateOutGroupMessage(group, kDrawnFriend, 0);
    nlohmann::json groupJson = fromFriend("g1", 50, QVMessage::kSharedGroupContent);
    groupJson["text"] = *sharedGroup->text;
    groupJson["share_id"] = 3001;
    chats.receiveMessage(groupJson);

    // An empty turn on the chat queue and a pump of the loop give the work started above its
    // chance to run before the screen is made.
    chats.onChatQueue([] {});
    world.loop().pump();
    auto screen = std::make_shared<ConversationViewController>();
    screen->setConversation(conversation);
    navigation->pushViewController(screen, false);
    // The rows come once a turn of the chat queue has taken them.
    ASSERT_TRUE(world.runUntil([&] { return screen->rows().count() >= 10u; }));

    UITableView& table = *screen->tableView();
    // The offset is set outright, so the first drawing holds the oldest rows wherever the screen
    // placed itself on opening.
    table.setContentOffset(CGPointMake(0, 0));
    world.loop().pump();
    const auto top = testing::saveScreenshot(*window, "top");
    EXPECT_TRUE(top.showsText("周六的徒步你去吗？"));
    EXPECT_TRUE(top.showsText("去！我带上相机"));
    screen->tableViewScrollToBottomAnimated(false);
    // Waits until a picture view with a local file shows something other than the default message
    // image. The result is not asserted: if the picture never comes, the bottom is drawn as it
    // stands.
    world.runUntil([&] {
        for (QVChatImageView* view : window->findViewsOfType<QVChatImageView>()) {
            if (view->source() == QVChatImageView::Source::LocalFile && view->image() &&
                view->image() != UIImage::imageNamed(GlobalData::sharedInstance().defultMessageImage)) {
                return true;
            }
        }
        return false;
    });
    world.loop().pump();
    const auto bottom = testing::saveScreenshot(*window, "bottom");
    for (const char* text : {"你们已经是好友了", "西湖环湖徒步", "周末徒步队"}) {
        EXPECT_TRUE(bottom.showsText(text));
    }
    // The count keeps the loop honest: with no local picture view in the window, the check inside
    // it would never run and the test would pass without having seen a picture.
    int pictures = 0;
    for (QVChatImageView* view : window->findViewsOfType<QVChatImageView>()) {
        if (view->source() == QVChatImageView::Source::LocalFile) {
            EXPECT_TRUE(bottom.shows(*view));
            ++pictures;
        }
    }
    EXPECT_EQ(pictures, 1);
}

// The bar's buttons stand out white on the green bar, the group chat's as the single chat's:
// a grey button there reads as one that is off.
TEST_F(ChatScreenDrawingTest, TheBarsDetailButtonIsWhiteOnTheGreenBar) {
    // Both types go through the same steps and the same limits, so a group bar that differs from
    // the single one fails under its own trace.
    for (const std::int32_t type : {QVConversation::kSingleChat, QVConversation::kGroupChat}) {
        SCOPED_TRACE(type);
        auto conversation = std::make_shared<QVConversation>();
        conversation->type = type;
        conversation->fromUser = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        conversation->toUserOrGroup = type == QVConversation::kGroupChat ? 3001 : kDrawnFriend;
        auto screen = std::make_shared<ConversationViewController>();
        screen->setConversation(chats.insertConversation(conversation));
        navigation->pushViewController(screen, false);
        world.loop().pump();
        const bool group = type == QVConversation::kGroupChat;
        const auto drawn = testing::saveScreenshot(*window, group ? "bar-group" : "bar-single");
        const CGRect button = drawn.frameOf(*screen->detailButton());
        // The limits leave room for the icon's edges: 61 near-white pixels pass and 60 do not,
        // while 9 greyish ones pass and 10 do not.
        EXPECT_GT(drawn.pixelsNear(UIColor::whiteColor(), button, 30), 60);
        EXPECT_LT(drawn.pixelsNear(UIColor::fromRGB(153, 153, 153), button, 20), 10);
        // Back to the root, so the next type's screen is pushed onto the same stack as the first
        // one was.
        navigation->popToRootViewControllerAnimated(false);
        world.loop().pump();
    }
}

}  // namespace
}  // namespace quelto
