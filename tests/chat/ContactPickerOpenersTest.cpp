// Where the contact picker opens from in the chat screens: the Messages tab's plus button
// (a new chat) and a message's forward action, each ending where its opener wants it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ChatScreensFixture.h"
#include "chat/ConversationViewController.h"
#include "people/ChooseContactsViewController.h"
#include "ui/UIButton.h"

namespace quelto::testing {
namespace {

// Each test drives the real picker on the navigation stack: it opens it, taps friend rows, presses
// done, then checks which screen is on top. The fixture supplies two friends and replaces the step
// that would queue a message for sending, so forwarded messages collect in a vector. Every action
// is followed by settle(), since its effects pass through the chat queue before the screens show
// them.
constexpr std::int64_t kOtherPeer = kPeer + 1;

class ContactPickerOpenersTest : public ChatScreensTest {
protected:
    ContactPickerOpenersTest() {
        auto peer = std::make_shared<QVFriend>();
        // The record's own id differs from the user id in friend_info; the chat opened later is
        // matched on the latter, kPeer.
        peer->id = 501;
        peer->friend_info = chatUser(kPeer, "peer");
        peer->alias = "阿杰";
        auto other = std::make_shared<QVFriend>();
        other->id = 502;
        other->friend_info = chatUser(kOtherPeer, "other");
        other->alias = "王芳";
        QVContactsManager::sharedInstance().importFriendsFromDB({peer, other});
        // Runs on the chat queue, so tests read `sent` only after settle().
        chats.setMessageTaskInserter([this](const auto& message, const auto&) { sent.push_back(message); });
        settle();
    }

    UIViewController* top() const { return screens.stack->topViewController(); }

    std::vector<std::shared_ptr<QVMessage>> sent;
};

TEST_F(ContactPickerOpenersTest, ThePlusButtonsPickerOpensTheChatInItsPlace) {
    tab->plusAction();
    settle();
    auto* picker = dynamic_cast<ChooseContactsViewController*>(top());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->contactMode, ChooseContactsViewController::kModeChat);
    EXPECT_NE(picker->chooseGroupRow(), nullptr);
    EXPECT_NE(picker->f2fRow(), nullptr);

    // Section 0, row 0; the two friends stand in separate sections, so the other one is {1, 0}.
    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    picker->doneButton()->tap();
    settle();
    auto* chat = dynamic_cast<ConversationViewController*>(top());
    ASSERT_NE(chat, nullptr);
    // The root and the chat make 2; a picker left beneath the chat would make 3.
    EXPECT_EQ(screens.stack->viewControllers().size(), 2u) << "the picker went";
    EXPECT_EQ(chats.onChatQueue([&] { return chat->conversation()->toUserOrGroup; }), kPeer)
        << "阿杰 is the first friend listed";
}

TEST_F(ContactPickerOpenersTest, AForwardedMessageGoesToTheChosenChatsAndTheChatScreenComesBack) {
    auto chat = std::make_shared<ConversationViewController>();
    chat->setConversation(ConversationViewController::chatWithUser(kPeer));
    screens.stack->pushViewController(chat, false);
    settle();
    // Only built, not sent, so `sent` is still empty when the forward begins.
    const auto message = QVMessage::generateOutTextMessage("明天见", kPeer, QVConversation::kSingleChat);

    chat->forwardMessage(message);
    settle();
    auto* picker = dynamic_cast<ChooseContactsViewController*>(top());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->contactMode, ChooseContactsViewController::kModeForward);
    EXPECT_EQ(picker->forwardMessage, message);

    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{1, 0});
    picker->doneButton()->tap();
    settle();
    EXPECT_EQ(top(), chat.get());
    // One message for each chosen friend, including kPeer, whose chat is already open.
    ASSERT_EQ(sent.size(), 2u);
}

}  // namespace
}  // namespace quelto::testing
