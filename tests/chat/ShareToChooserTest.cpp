// The share-to-chat chooser: its list of chats, picking one from the list, the search or a new
// chat, and what it attaches to the chat it hands to the main screen.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "ChatTesting.h"
#include "chat/ShareToSearchView.h"
#include "core/GlobalData.h"
#include "chat/ShareToViewController.h"
#include "chat/SharetoViewCell.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "people/ChooseContactsViewController.h"
#include "publishing/QVPublishAtom.h"
#include "shell/ViewController.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto::testing {
namespace {

// Runs the chooser on a screen stack against the chat manager, from a list of chats to the one
// that is picked. The tests seed friends and chats, call open() with either a post or a group,
// then pick a chat by row, by search or through the contact picker. Two results count: the
// conversation broadcast through kConversationMessage, and the post or group left on that
// conversation for the main screen. The conversation's forward fields are mostly touched on the
// chat queue, so attached() reads them there. Changes reach the screen through that queue and the
// main loop, which is why settle() or runUntil() stands between most steps and their checks.
class ShareToChooserTest : public ChatTest {
protected:
    ShareToChooserTest() {
        post->id = 8116;
        post->title = "周末爬山";
        group->id = kGroup;
        group->group_name.set("登山队");
        // Catches the chats the chooser asks the main screen to open, in order. A note whose
        // object is no conversation pointer is skipped, so it shows up as a missing entry in
        // broadcast.
        opened = NotificationCenter::defaultCenter().addObserver(
            ViewController::kConversationMessage, [this](const Notification& note) {
                if (const auto* conversation = note.objectAs<std::shared_ptr<QVConversation>>()) {
                    broadcast.push_back(*conversation);
                }
            });
    }

    // What is shared has to be set before the push, so that the chooser has it once it is on
    // screen. One call sets the group or the post, not both, which lets the tests expect the other
    // one to be null.
    ShareToViewController& open(bool sharesGroup = false) {
        if (sharesGroup) {
            chooser->setShareGroup(group);
            chooser->setIsGroup(true);
        } else {
            chooser->setShareToAtom(post);
        }
        screens.stack->pushViewController(chooser, false);
        settle();
        return *chooser;
    }

    // The empty job returns once the chat queue has reached it, so work queued earlier is done;
    // pumping then runs what that work posted to the main loop. Main loop work can queue chat work
    // again, hence three rounds instead of one.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            chats.onChatQueue([] {});
            while (world.loop().pump() > 0) {
            }
        }
    }

    // Hands back the manager's own pointer, so a test can compare it by identity with what is
    // broadcast or found.
    std::shared_ptr<QVConversation> listChat(std::int32_t type, std::int64_t to) {
        return chats.insertConversation(chatWith(type, kMe, to));
    }

    // Gives null when the cell is of another class.
    SharetoViewCell* row(UITableView* table, std::size_t index) {
        return dynamic_cast<SharetoViewCell*>(table->cellForRowAtIndexPath(NSIndexPath{0, index}));
    }

    // Both pointers are copied in one job on the chat queue, so the pair belongs to one moment and
    // stays valid after the job ends.
    std::pair<std::shared_ptr<QVPublishAtom>, std::shared_ptr<QVGroup>> attached(const QVConversation& conversation) {
        return chats.onChatQueue(
            [&] { return std::make_pair(conversation.forwardPublishAtom, conversation.forwardGroup); });
    }

    // Adds to what the field holds, as typing does; a test that wants a fresh key must empty the
    // field first.
    void typeSearch(const std::string& text) {
        chooser->searchTextField()->becomeFirstResponder();
        chooser->searchTextField()->insertText(text);
    }

    std::shared_ptr<QVPublishAtom> post = std::make_shared<QVPublishAtom>();
    std::shared_ptr<QVGroup> group = std::make_shared<QVGroup>();
    ScreenStack screens{std::make_shared<UIViewController>()};
    std::shared_ptr<ShareToViewController> chooser = std::make_shared<ShareToViewController>();
    std::vector<std::shared_ptr<QVConversation>> broadcast;
    ObserverToken opened;
};

TEST_F(ShareToChooserTest, WithoutChatsOnlyTheNewChatRowAndTheRecentStripShow) {
    open();
    UITableView* table = chooser->tableView();
    // The new chat row and the strip are part of the table's header, so an empty chat list still
    // means zero rows.
    EXPECT_EQ(table->numberOfRowsInSection(0), 0u);
    EXPECT_EQ(table->tableHeaderView()->frame().size.height, 92);
    std::vector<std::string> texts;
    for (UILabel* label : table->tableHeaderView()->findViewsOfType<UILabel>()) {
        texts.push_back(label->text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"CHOOSE_SHARE_TO_CREATE_CHAT", "CHOOSE_SHARE_TO_LATEST"}));
}

TEST_F(ShareToChooserTest, RowsShowTheChatsAndAGroupCardGoesToThePickedOne) {
    addFriend(kPeer, "老王", false);
    const auto single = listChat(QVConversation::kSingleChat, kPeer);
    // One more than kGroup keeps this chat apart from the group being shared. Nobody registers
    // that id with the people manager, so the row has to fall back to the general name and the
    // default picture.
    const auto unknownGroup = listChat(QVConversation::kGroupChat, kGroup + 1);
    open(true);
    UITableView* table = chooser->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2u);
    EXPECT_EQ(row(table, 0)->nicknameLable()->text(), "老王");
    EXPECT_EQ(row(table, 1)->nicknameLable()->text(), "FRIEND_GROUP") << "a group not held by the people manager";
    EXPECT_EQ(row(table, 1)->avatarImageView()->image()->name(),
              UIImage::imageNamed(GlobalData::sharedInstance().defultGroupImage)->name());

    table->tapRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_EQ(broadcast, std::vector{single});
    EXPECT_EQ(attached(*single), std::make_pair(std::shared_ptr<QVPublishAtom>(), group));
    // The chat that was not tapped must stay without any attachment.
    EXPECT_EQ(attached(*unknownGroup), std::make_pair(std::shared_ptr<QVPublishAtom>(), std::shared_ptr<QVGroup>()));
}

// The rows follow the chat list while the chooser is open: a chat listed or moved to the front
// shows in its place, and every chat shows once.
TEST_F(ShareToChooserTest, RowsFollowTheChatListWhileTheChooserIsOpen) {
    addFriend(kPeer, "老王", false);
    const auto single = listChat(QVConversation::kSingleChat, kPeer);
    open();
    UITableView* table = chooser->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 1u);

    // Listed after the chooser opened, so the row can only appear if the open table follows the
    // chat list.
    const auto later = listChat(QVConversation::kGroupChat, kGroup + 1);
    chats.updateConversationOrder(later);
    settle();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2u);
    EXPECT_EQ(row(table, 0)->nicknameLable()->text(), "FRIEND_GROUP");
    EXPECT_EQ(row(table, 1)->nicknameLable()->text(), "老王");

    chats.updateConversationOrder(single);
    settle();
    EXPECT_EQ(row(table, 0)->nicknameLable()->text(), "老王");
    EXPECT_EQ(row(table, 1)->nicknameLable()->text(), "FRIEND_GROUP");
    // Row 0 held the group chat before the last move. Getting the single chat here shows that a
    // tap goes by the current order, not by an earlier one.
    table->tapRowAtIndexPath(NSIndexPath{0, 0});
    EXPECT_EQ(broadcast, std::vector{single});
}

TEST_F(ShareToChooserTest, ACachedGroupsNewNameShowsAtOnce) {
    QVContactsManager::sharedInstance().insertChatGroup(group);
    listChat(QVConversation::kGroupChat, kGroup);
    open();
    EXPECT_EQ(row(chooser->tableView(), 0)->nicknameLable()->text(), "登山队");
    // Only the name is set and the test reloads nothing, so the row has to come by the new name
    // without help.
    QVContactsManager::sharedInstance().getChatGroupByID(kGroup)->group_name.set("登山二队");
    settle();
    EXPECT_EQ(row(chooser->tableView(), 0)->nicknameLable()->text(), "登山二队");
}

TEST_F(ShareToChooserTest, ASearchMatchIsPickedLikeItsRowAndBlanksChangeNothing) {
    addFriend(kPeer, "王芳", false);
    const auto single = listChat(QVConversation::kSingleChat, kPeer);
    listChat(QVConversation::kGroupChat, kGroup + 1);
    open();
    typeSearch("   ");
    settle();
    EXPECT_EQ(chooser->searchResultView(), nullptr) << "a key of blanks searches nothing";

    // Takes the three blanks out again, so the next key is "wf" and not "   wf".
    chooser->searchTextField()->setText("");
    // The initials of 王芳 in pinyin, Wang Fang. The group chat is listed too and must not be among
    // the matches.
    typeSearch("wf");
    ASSERT_TRUE(world.runUntil([&] {
        return chooser->searchResultView() && chooser->searchResultView()->resultArray() == std::vector{single};
    }));
    // The field now holds "wf  ", which has to give the same match as "wf".
    chooser->searchTextField()->insertText("  ");
    settle();
    EXPECT_EQ(chooser->searchResultView()->resultArray(), std::vector{single});

    chooser->searchResultView()->tableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_EQ(broadcast, std::vector{single});
    EXPECT_EQ(attached(*single).first, post);

    // The result view must be gone as soon as the tap returns; nothing is settled in between.
    chooser->searchTextField()->tapClearButton();
    EXPECT_EQ(chooser->searchResultView(), nullptr);
    EXPECT_EQ(chooser->searchTextField()->text(), "");
}

// A post that an earlier share left waiting in the chat must not go out with a group card.
TEST_F(ShareToChooserTest, AGroupCardReplacesAPostLeftWaitingInTheChat) {
    addFriend(kPeer, "王芳", false);
    const auto single = listChat(QVConversation::kSingleChat, kPeer);
    // A different post from the fixture's, set on the chat queue as the chooser's own attachments
    // are read.
    chats.onChatQueue([&] { single->forwardPublishAtom = std::make_shared<QVPublishAtom>(); });
    open(true);
    typeSearch("王");
    ASSERT_TRUE(world.runUntil([&] { return chooser->searchResultView() != nullptr; }));
    chooser->searchResultView()->tableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_EQ(broadcast, std::vector{single});
    // Attaching the group is not enough: the old post must be null as well, or both would wait in
    // the chat.
    EXPECT_EQ(attached(*single), std::make_pair(std::shared_ptr<QVPublishAtom>(), group));
}

TEST_F(ShareToChooserTest, ANewChatGoesThroughThePickerAndTakesThePost) {
    addFriend(kPeer, "王芳", false);
    open();
    auto* tap = dynamic_cast<UITapGestureRecognizer*>(chooser->newChatRow()->gestureRecognizers().front().get());
    ASSERT_NE(tap, nullptr);
    tap->tap();
    settle();
    auto* picker = dynamic_cast<ChooseContactsViewController*>(screens.stack->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->contactMode, ChooseContactsViewController::kModeShare);
    EXPECT_TRUE(picker->needShowHeader);
    // No chat exists yet to attach the post to, so the picker carries it until the choice is done.
    EXPECT_EQ(picker->forwardPublish, post);
    EXPECT_EQ(picker->forwardGroup, nullptr);

    // The peer is the only friend added, so the first row is the peer.
    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    picker->doneButton()->tap();
    settle();
    ASSERT_EQ(broadcast.size(), 1u);
    // The chat was made on the way and the test holds no pointer to it, so it is known by whom it
    // is addressed to.
    EXPECT_EQ(chats.onChatQueue([&] { return broadcast[0]->toUserOrGroup; }), kPeer);
    EXPECT_EQ(attached(*broadcast[0]).first, post);
}

}  // namespace
}  // namespace quelto::testing
