// A chat with a friend through the whole app: the chat's address opens it after the start, a
// text and a held voice note go out, the friend's voice reply comes in and plays, and a draft
// left behind is there again when the chat is opened next, also when a logout took the chat
// away as it was typed.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "chat/ConversationViewController.h"
#include "chat/QVAudioChatCard.h"
#include "chat/QVBaseChatCard.h"
#include "chat/QVChatAudioView.h"
#include "chat/QVChatCardCell.h"
#include "chat/QVChatsManager.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "foundation/NotificationCenter.h"
#include "media/AudioManager.h"
#include "media/QVMediaFile.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "support/SignedInUser.h"
#include "support/TestPictures.h"
#include "ui/GrowingTextView.h"
#include "ui/UIAlertView.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

constexpr std::int64_t kFriend = (std::int64_t{1} << 32) + 7;
const std::string kChatAddress = "tavrino://get/chat?id=" + std::to_string(kFriend);

class ChatRoadTest : public ::testing::Test {
protected:
    ChatRoadTest() {
        testing::FakeServer& server = harness.server();
        server.route("POST", "/message/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":{"send_time":"2015-03-20T10:00:00"}})"));
        server.route("POST", "/file/upload/",
                     FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":1,"url":")" + server.baseURL() +
                                        R"(/store/note.amr?sig=abc"}]})"));
        server.routeUpload("/store/note.amr");
        harness.saveSignIn(42, "token-1");
    }

    ConversationViewController* openChat() {
        ConversationViewController* chat = nullptr;
        EXPECT_TRUE(harness.runUntil([&] {
            chat = dynamic_cast<ConversationViewController*>(harness.topScreen());
            return chat != nullptr && chat->isViewVisable();
        }));
        return chat;
    }

    // The newest message of the chat in the sent state.
    bool newestIsSent(ConversationViewController& chat, std::int32_t contentType) {
        const auto& rows = chat.rows();
        if (rows.count() == 0) {
            return false;
        }
        const QVMessage& newest = *rows.at(rows.count() - 1).shown;
        return newest.content_type == contentType && newest.messageState.value_or(0) == QVMessage::kStateSent;
    }

    testing::AppHarness harness;
};

TEST_F(ChatRoadTest, AFriendsChatSendsReceivesPlaysAndKeepsTheDraft) {
    harness.launch({.url = kChatAddress});
    ASSERT_TRUE(harness.runUntilStarted());
    ConversationViewController* chat = openChat();
    ASSERT_NE(chat, nullptr);
    QVInputBarView& bar = *chat->inputView()->inputBarView();

    bar.inputTextView()->setText("周六见");
    bar.sendBtnAction();
    ASSERT_TRUE(harness.runUntil([&] { return newestIsSent(*chat, QVMessage::kTextContent); }));

    bar.audioBtnAction();
    bar.recordButtonTouchDown();
    harness.world().clock().advance(2s);
    bar.recordButtonTouchUpInside();
    ASSERT_TRUE(harness.runUntil([&] { return newestIsSent(*chat, QVMessage::kVoiceContent); }));
    const std::string note = *chat->rows().at(chat->rows().count() - 1).shown->getAudio()->localURL;

    // The friend answers with a voice note of its own, served by the service.
    const std::vector<std::uint8_t> noteBytes = testing::readFile(note);
    FakeResponse clip;
    clip.body.assign(noteBytes.begin(), noteBytes.end());
    clip.contentType = "audio/amr";
    harness.server().route("GET", "/store/reply.amr", clip);
    QVChatsManager::sharedInstance().receiveMessage(nlohmann::json{
        {"msg_id", "REPLY-1"},
        {"send_time", "2015-03-20T10:01:00Z"},
        {"sender", {{"id", kFriend}, {"nickname", "小林"}}},
        {"receiver_id", 42},
        {"type", 0},
        {"content_type", QVMessage::kVoiceContent},
        {"media_files",
         {{{"id", 77}, {"type", "2"}, {"duration", 2000}, {"url", harness.server().baseURL() + "/store/reply.amr"}}}}});
    ASSERT_TRUE(harness.runUntil([&] {
        const auto& rows = chat->rows();
        return rows.count() > 0 && rows.at(rows.count() - 1).shown->msg_id == "REPLY-1";
    }));
    harness.world().loop().pump();
    chat->tableViewScrollToBottomAnimated(false);
    harness.world().loop().pump();
    auto* cell = dynamic_cast<QVChatCardCell*>(chat->tableView()->cellForRowAtIndexPath(
        NSIndexPath::indexPathForRow(chat->rows().count() - 1, 0)));
    ASSERT_NE(cell, nullptr);
    QVChatAudioView& reply = *static_cast<QVAudioChatCard*>(cell->cardView())->audioView();
    reply.playAction();
    ASSERT_TRUE(harness.runUntil([&] { return reply.playImageView()->isAnimating(); }));
    harness.world().clock().advance(3s);
    ASSERT_TRUE(harness.runUntil([&] { return !reply.isPlaying(); }));

    bar.textBtnAction();
    bar.inputTextView()->setText("  晚上再说 ");
    const std::size_t shown = chat->rows().count();
    chat->cancelAction();
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() != chat; }));
    chat = nullptr;
    ASSERT_TRUE(harness.app().handleStartupFromURL(kChatAddress));
    ConversationViewController* again = openChat();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->inputView()->inputBarView()->inputTextView()->text(), "晚上再说");
    // The rows come once a turn of the chat queue has taken them.
    EXPECT_TRUE(harness.runUntil([&] { return again->rows().count() == shown; })) << again->rows().count();
}

// A logout that takes the open chat away as the user types in it: the token refused (the alert's
// OK), or a sign-in elsewhere.
struct ChatLogout {
    const char* name;
    void (*logout)();
};

void PrintTo(const ChatLogout& logout, std::ostream* out) { *out << logout.name; }

class ChatLogoutTest : public ChatRoadTest, public ::testing::WithParamInterface<ChatLogout> {};

// The draft typed is the user's: their next sign-in shows it in the chat, and nothing of it is
// kept in memory once the logout is over.
TEST_P(ChatLogoutTest, TheDraftTypedIsThereAtTheNextSignIn) {
    harness.launch({.url = kChatAddress});
    ASSERT_TRUE(harness.runUntilStarted());
    ConversationViewController* chat = openChat();
    ASSERT_NE(chat, nullptr);
    // A chat without messages is not listed again at the next sign-in.
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    chats.receiveMessage(nlohmann::json{{"msg_id", "HELLO-1"},
                                        {"send_time", "2015-03-20T10:01:00Z"},
                                        {"sender", {{"id", kFriend}, {"nickname", "小林"}}},
                                        {"receiver_id", 42},
                                        {"type", 0},
                                        {"content_type", QVMessage::kTextContent},
                                        {"text", "周六有空吗"}});
    ASSERT_TRUE(harness.runUntil([&] { return chat->rows().count() > 0; }));
    chat->inputView()->inputBarView()->inputTextView()->setText(" 周六见 ");
    chat = nullptr;

    GetParam().logout();
    ASSERT_FALSE(GlobalData::sharedInstance().logined.get());
    EXPECT_EQ(dynamic_cast<ConversationViewController*>(harness.topScreen()), nullptr) << "the chat went";
    harness.world().loop().pump();
    EXPECT_EQ(chats.countDraftsOnTheirWay(), 0u) << "the draft outlived its sign-in";

    testing::setSignedInUser(42);
    GlobalData::sharedInstance().logined.set(true);
    ASSERT_TRUE(harness.runUntil([&] { return !chats.getConversations().empty(); }));
    ASSERT_TRUE(harness.runUntilStarted());
    ASSERT_TRUE(harness.app().handleStartupFromURL(kChatAddress));
    ConversationViewController* again = openChat();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->inputView()->inputBarView()->inputTextView()->text(), "周六见");
}

INSTANTIATE_TEST_SUITE_P(
    Logouts, ChatLogoutTest,
    ::testing::Values(ChatLogout{"TheTokenRefused",
                                 [] {
                                     NotificationCenter::defaultCenter().post(NetWorkCore::kTokenExpireMessage);
                                     ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
                                     UIAlertView::visibleAlerts().front()->tapButtonAtIndex(0);
                                 }},
                      ChatLogout{"ASignInElsewhere",
                                 [] {
                                     NotificationCenter::defaultCenter().post(ViewController::kAccountLoginOnOtherDevice);
                                 }}),
    [](const ::testing::TestParamInfo<ChatLogout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelto
