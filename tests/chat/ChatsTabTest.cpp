// The Messages tab: its rows in the chat manager's order through receiving, reading, muting and
// deleting, the previews, the title by the push client's state, the header rows' red points and
// where the taps lead.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "ChatScreensFixture.h"
#include "activities/QVActivityRemindManager.h"
#include "chat/ConversationViewController.h"
#include "comments/LikeCommentManager.h"
#include "core/JsonMapper.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVShareObject.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/QVPublishAtom.h"
#include "services/UsageAnalytics.h"
#include "ui/ActionSheet.h"
#include "ui/ScreenOutline.h"
#include "ui/TerminalScreen.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using testing::kMe;
using testing::receivedJson;
using testing::RowLook;
using testing::wireTime;

constexpr std::int64_t kAnna = 20001;
constexpr std::int64_t kBen = (std::int64_t{1} << 32) + 20002;

class ChatsTabTest : public testing::ChatScreensTest {
protected:
    ChatsTabTest() {
        // One import: each replaces the list.
        QVContactsManager::sharedInstance().importFriendsFromDB({friendRecord(kAnna, "Anna"), friendRecord(kBen, "Ben")});
        settle();
    }

    static std::shared_ptr<QVFriend> friendRecord(std::int64_t userID, const char* alias) {
        auto record = std::make_shared<QVFriend>();
        record->id = userID + 1000;
        record->friend_info = testing::chatUser(userID, "nick");
        record->alias = alias;
        record->disturb_mode = false;
        return record;
    }

    void receive(const std::string& id, std::int64_t from, int minute) {
        chats.receiveMessage(receivedJson(id, wireTime(10, minute), from, kMe));
    }

    std::shared_ptr<QVConversation> chatWith(std::int64_t peer) const {
        for (const auto& conversation : chats.getConversations()) {
            if (conversation->toUserOrGroup == peer || conversation->fromUser->id == peer) {
                return conversation;
            }
        }
        return nullptr;
    }

    void setMuted(std::int64_t peer, bool muted) {
        auto record = std::make_shared<QVFriend>(*QVContactsManager::sharedInstance().getFriendByID(peer));
        record->disturb_mode = muted;
        QVContactsManager::sharedInstance().insertFriend(record);
    }

    // Swipes the row, presses its delete button and gives the confirmation sheet.
    ActionSheet* askToDelete(std::size_t index) {
        EXPECT_TRUE(tab->tableView()->swipeRowAtIndexPath(NSIndexPath{0, index}));
        UIButton* button = row(index)->deleteConfirmationButton();
        EXPECT_NE(button, nullptr);
        if (button) {
            EXPECT_EQ(button->frame().size.width, ConversationCell::kDeleteButtonWidth);
            button->tap();
        }
        return tab->deleteSheet();
    }

    std::vector<std::string> msgPageClicks() const {
        std::vector<std::string> keys;
        for (const auto& record : UsageAnalytics::sharedInstance().records()) {
            if (record.name == "msg_page_click") {
                keys.push_back(record.attributes.at("key"));
            }
        }
        return keys;
    }
};

// Each step changes the chat state as the app would, then the rows show the manager's list.
TEST_F(ChatsTabTest, RowsFollowTheManagerThroughReceivingReadingMutingAndDeleting) {
    int deletions = 0;
    const ObserverToken deleted = NotificationCenter::defaultCenter().addObserver(
        QVChatsManager::kConversationDeleteMessage, [&](const Notification&) { ++deletions; });
    const struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<RowLook> rows;
    } steps[] = {
        {"nothing yet", [] {}, {}},
        {"Anna writes", [&] { receive("a1", kAnna, 1); }, {{"Anna", "hello a1", true}}},
        {"Ben writes", [&] { receive("b1", kBen, 2); }, {{"Ben", "hello b1", true}, {"Anna", "hello a1", true}}},
        {"Anna again", [&] { receive("a2", kAnna, 3); }, {{"Anna", "hello a2", true}, {"Ben", "hello b1", true}}},
        {"Anna's chat read",
         [&] { chats.updateConversationMessageToRead(chatWith(kAnna)); },
         {{"Anna", "hello a2", false}, {"Ben", "hello b1", true}}},
        {"Ben muted elsewhere",
         [&] { setMuted(kBen, true); },
         {{"Anna", "hello a2", false}, {"Ben", "hello b1", true, true}}},
        {"Anna's row deleted",
         [&] { askToDelete(0)->tapButtonAtIndexPath(NSIndexPath{0, 0}); },
         {{"Ben", "hello b1", true, true}}},
        {"Ben's deletion cancelled",
         [&] { askToDelete(0)->tapButtonAtIndexPath(NSIndexPath{0, 1}); },
         {{"Ben", "hello b1", true, true}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        settle();
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(tab->deleteSheet(), nullptr);
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);
    EXPECT_EQ(chatWith(kAnna), nullptr);
    EXPECT_EQ(tab->tableView()->rowHeight, 60);
}

// The rows are drawn while the chat queue is busy (storing a burst, say): each shows what the
// chat queue last published of its chat, never waiting for the chat queue's turn.
TEST_F(ChatsTabTest, RowsAreDrawnWithoutWaitingForTheChatQueue) {
    receive("a1", kAnna, 1);
    receive("b1", kBen, 2);
    chats.updateConversationMessageToRead(chatWith(kAnna));
    setMuted(kBen, true);
    settle();
    std::vector<RowLook> drawn;
    bool heldThroughout = false;
    {
        testing::ChatQueueHold hold(chats.chatQueue());
        tab->tableView()->reloadData();
        row(0)->updateUI();
        row(1)->updateUI();
        drawn = rows();
        heldThroughout = hold.held();
    }
    EXPECT_TRUE(heldThroughout) << "a row waited for the chat queue";
    EXPECT_EQ(drawn, (std::vector<RowLook>{{"Ben", "hello b1", true, true}, {"Anna", "hello a1", false}}));
}

// A row read while messages arrive on another thread sees each change whole: the preview and
// its time are of one message, and the unread count never goes back.
TEST_F(ChatsTabTest, ARowReadWhileMessagesArriveSeesEachChangeWhole) {
    receive("m0", kAnna, 0);
    settle();
    const auto conversation = chatWith(kAnna);
    constexpr int kArrivals = 200;
    const auto timeOf = [](int i) { return wireTime(11, i / 60, i % 60); };
    std::atomic<bool> done{false};
    std::thread arrivals([&] {
        for (int i = 1; i <= kArrivals; ++i) {
            chats.receiveMessage(receivedJson("m" + std::to_string(i), timeOf(i), kAnna, kMe));
        }
        done = true;
    });
    std::int64_t lastUnread = 0;
    int mismatches = 0;
    while (!done) {
        const ConversationCell::Summary summary = ConversationCell::summaryOf(*conversation);
        const std::int64_t unread = chats.getUnReadMsgCountInConversation(*conversation);
        const std::string text = summary.newest ? summary.newest->text.value_or("") : "";
        const int index = text.size() > 7 ? std::stoi(text.substr(7)) : -1;  // "hello m<i>"
        const std::string expectedTime = index == 0 ? wireTime(10, 0) : timeOf(index);
        mismatches += (index < 0 || summary.newest->send_time != expectedTime || unread < lastUnread) ? 1 : 0;
        lastUnread = unread;
    }
    arrivals.join();
    settle();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*conversation), kArrivals + 1);
    EXPECT_EQ(ConversationCell::summaryOf(*conversation).newest->text, "hello m" + std::to_string(kArrivals));
}

// After a restart the chats come from the database before the tab is first chosen.
TEST_F(ChatsTabTest, ChatsListedBeforeTheTabWasBuiltShowInIt) {
    receive("a1", kAnna, 1);
    receive("b1", kBen, 2);
    settle();
    tab->viewHolder()->removeFromSuperview();
    tab = std::make_shared<ChatsViewController>();
    showTab();
    EXPECT_EQ(rows(), (std::vector<RowLook>{{"Ben", "hello b1", true}, {"Anna", "hello a1", true}}));
}

// The confirmation acts on the chat its row showed: when the list moved meanwhile the right
// chat goes, and when that chat is gone already nothing does.
TEST_F(ChatsTabTest, ADeletionRemovesTheChatItsRowShowedWhateverTheListDidMeanwhile) {
    receive("a1", kAnna, 1);
    receive("b1", kBen, 2);
    settle();
    ASSERT_EQ(rows()[0].title, "Ben");

    ActionSheet* sheet = askToDelete(0);
    ASSERT_NE(sheet, nullptr);
    receive("a2", kAnna, 3);  // Anna's chat moves up to the first row
    settle();
    ASSERT_EQ(rows()[0].title, "Anna");
    sheet->tapButtonAtIndexPath(NSIndexPath{0, 0});
    settle();
    EXPECT_EQ(rows(), (std::vector<RowLook>{{"Anna", "hello a2", true}}));

    int deletions = 0;
    const ObserverToken deleted = NotificationCenter::defaultCenter().addObserver(
        QVChatsManager::kConversationDeleteMessage, [&](const Notification&) { ++deletions; });
    sheet = askToDelete(0);
    ASSERT_NE(sheet, nullptr);
    chats.removeConversation(chatWith(kAnna));
    receive("b2", kBen, 4);
    settle();
    ASSERT_EQ(deletions, 1);
    sheet->tapButtonAtIndexPath(NSIndexPath{0, 0});
    settle();
    EXPECT_EQ(rows(), (std::vector<RowLook>{{"Ben", "hello b2", true}}));
    EXPECT_EQ(deletions, 1);
}

// Lines keep arriving, one a second, while the user works the list with a finger: in other chats
// and in the swiped chat itself, moving the rows. A revealed delete button stays on its chat's
// row until the user answers it, the question it asks deletes that chat, and a tap on a row opens
// its chat.
TEST_F(ChatsTabTest, ASwipeAndATapHoldWhileLinesArrive) {
    const auto group = chats.insertConversation(testing::chatWith(QVConversation::kGroupChat, kMe, testing::kGroup));
    int second = 0;
    const auto line = [&](std::int64_t from, std::int64_t to, std::int32_t type) {
        ++second;
        chats.receiveMessage(receivedJson("line" + std::to_string(second), wireTime(10, second / 60, second % 60), from,
                                          to, type));
        settle();
        world.clock().advance(std::chrono::seconds(1));
        settle();
    };
    const auto benWrites = [&] { line(kBen, kMe, QVConversation::kSingleChat); };
    const auto annaWrites = [&] { line(kAnna, kMe, QVConversation::kSingleChat); };
    const auto groupWrites = [&] { line(kBen, testing::kGroup, QVConversation::kGroupChat); };
    annaWrites();
    groupWrites();
    std::ostringstream out;
    TerminalScreen terminal(*screens.window, out, [] {});
    const auto titles = [&] {
        std::vector<std::string> shown;
        for (const RowLook& look : rows()) {
            shown.push_back(look.title);
        }
        return shown;
    };
    // The title of the row that shows its delete button; "" for none.
    const auto swiped = [&] {
        for (std::size_t index = 0; index < tab->tableView()->numberOfRowsInSection(0); ++index) {
            if (row(index) && row(index)->deleteConfirmationButton()) {
                return row(index)->nicknameLable()->text();
            }
        }
        return std::string();
    };
    const struct Step {
        const char* command;
        std::function<void()> arrives;
        std::vector<std::string> titles;
        std::string swiped;
        bool asking;
    } steps[] = {
        {"swipe left Anna", benWrites, {"Ben", "FRIEND_GROUP", "Anna"}, "Anna", false},
        {"", groupWrites, {"FRIEND_GROUP", "Ben", "Anna"}, "Anna", false},
        {"", annaWrites, {"Anna", "FRIEND_GROUP", "Ben"}, "Anna", false},
        {"", benWrites, {"Ben", "Anna", "FRIEND_GROUP"}, "Anna", false},
        {"tap ACCESSIBILITY_DELETE", groupWrites, {"FRIEND_GROUP", "Ben", "Anna"}, "", true},
        {"tap GLOBAL_OK", benWrites, {"Ben", "FRIEND_GROUP"}, "", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " then line " + std::to_string(second + 1));
        terminal.perform(step.command);
        step.arrives();
        EXPECT_EQ(titles(), step.titles);
        EXPECT_EQ(swiped(), step.swiped);
        EXPECT_EQ(tab->deleteSheet() != nullptr, step.asking);
    }
    EXPECT_EQ(chatWith(kAnna), nullptr);

    terminal.perform("tap FRIEND_GROUP");
    groupWrites();
    const auto* chat = dynamic_cast<ConversationViewController*>(screens.stack->topViewController());
    ASSERT_NE(chat, nullptr) << out.str();
    EXPECT_EQ(chat->conversation(), group);
}

// The swiped row's delete button is listed by what it does, and the question it asks as an alert.
TEST_F(ChatsTabTest, TheSwipedRowsDeleteButtonAndItsQuestionAreListedByWhatTheySay) {
    receive("a1", kAnna, 1);
    settle();
    const auto listed = [&] { return ScreenOutline::of(*screens.window).text(); };
    ASSERT_TRUE(tab->tableView()->swipeRowAtIndexPath(NSIndexPath{0, 0}));
    settle();
    EXPECT_NE(listed().find("  button \"ACCESSIBILITY_DELETE\" picture \"msg_delete\"\n"), std::string::npos) << listed();
    row(0)->deleteConfirmationButton()->tap();
    settle();
    EXPECT_NE(listed().find("[alert] \"CHAT_DELETE_CONVERSATION\"\n  button \"GLOBAL_OK\"\n  button \"GLOBAL_CANCEL\"\n"),
              std::string::npos)
        << listed();
}

// The preview line, first match wins: the draft, nothing, then the newest message's kind.
TEST_F(ChatsTabTest, ThePreviewShowsTheDraftElseTheNewestMessagesKind) {
    QVPublishAtom vote;
    vote.id = 7;
    vote.type = 3;
    QVPublishAtom activity;
    activity.id = 8;
    activity.type = 4;
    const std::string voteText = toJsonText(vote);
    const std::string activityText = toJsonText(activity);
    const struct Case {
        std::optional<std::int32_t> contentType;  // none: no newest message
        std::string text;
        std::optional<std::string> draft;
        std::string preview;
    } cases[] = {
        {std::nullopt, "", std::nullopt, ""},
        {std::nullopt, "", "typed", "CHAT_TYPE_DRAFTtyped"},
        {QVMessage::kPictureContent, "", "typed", "CHAT_TYPE_DRAFTtyped"},
        {QVMessage::kPictureContent, "", "", "CHAT_TYPE_DRAFT"},
        {QVMessage::kTextContent, "hi", std::nullopt, "hi"},
        {QVMessage::kAlertContent, "Ben joined", std::nullopt, "Ben joined"},
        {QVMessage::kPictureContent, "", std::nullopt, "CHAT_TYPE_IMAGE"},
        {QVMessage::kVideoContent, "", std::nullopt, "CHAT_TYPE_VIDEO"},
        {QVMessage::kVoiceContent, "", std::nullopt, "CHAT_TYPE_AUDIO"},
        {QVMessage::kSharedPostContent, activityText, std::nullopt, "CHAT_TYPE_SHARE_ACTIVITY"},
        {QVMessage::kSharedPostContent, voteText, std::nullopt, "CHAT_TYPE_SHARE_VOTE"},
        {QVMessage::kSharedPostContent, "not a post", std::nullopt, "CHAT_TYPE_SHARE_BLOG"},
        {QVMessage::kSharedGroupContent, R"({"obj_type": 0, "obj": {"id": 5}})", std::nullopt, "CHAT_TYPE_SHARE_GROUP"},
        {QVMessage::kSharedGroupContent, R"({"obj_type": 1, "obj": {"id": 5}})", std::nullopt, ""},
        {QVMessage::kTimeContent, "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preview + " from " + c.text);
        ConversationCell::Summary summary;
        if (c.contentType) {
            summary.newest = std::make_shared<QVMessage>();
            summary.newest->content_type = c.contentType;
            summary.newest->text = c.text;
            summary.newest->send_time = wireTime(10, 0);
        }
        summary.draftText = c.draft;
        EXPECT_EQ(ConversationCell::previewOf(summary).string(), c.preview);
        EXPECT_EQ(ConversationCell::timeOf(summary).empty(), !c.contentType) << "a draft leaves the time alone";
    }
}

// A row handed another chat shows that chat's preview, not what it showed before.
TEST_F(ChatsTabTest, AReusedRowShowsItsNewChatOnly) {
    receive("a1", kAnna, 1);
    settle();
    ConversationCell* cell = row(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->messageLable()->attributedText()->string(), "hello a1");

    auto group = chats.insertConversation(testing::chatWith(QVConversation::kGroupChat, kMe, testing::kGroup));
    auto share = receivedJson("g1", wireTime(10, 2), kBen, testing::kGroup, QVConversation::kGroupChat,
                              QVMessage::kSharedGroupContent);
    share["text"] = R"({"obj_type": 3, "obj": {"id": 5}})";
    chats.receiveMessage(share);
    cell->setConversation(group);
    EXPECT_EQ(cell->messageLable()->attributedText()->string(), "");
    EXPECT_EQ(cell->nicknameLable()->text(), "FRIEND_GROUP") << "a group that is not cached";
    EXPECT_TRUE(cell->noDisturbImageView()->isHidden());
}

// A chat may come before its peer's record (a drained message before the friend list's answer):
// the row names the peer once the record is there.
TEST_F(ChatsTabTest, ARowNamesItsPeerOnceTheFriendListHasIt) {
    QVContactsManager::sharedInstance().importFriendsFromDB({});
    receive("a1", kAnna, 1);
    settle();
    ASSERT_EQ(rows(), (std::vector<RowLook>{{"", "hello a1", true}}));
    QVContactsManager::sharedInstance().addFriendsAtom({friendRecord(kAnna, "Anna")});
    settle();
    EXPECT_EQ(rows(), (std::vector<RowLook>{{"Anna", "hello a1", true}}));
}

// A one-to-one chat's avatar opens the person's page: a friend's with the friend's record, anyone
// else's by the id, for the page to fetch.
TEST_F(ChatsTabTest, APersonsAvatarOpensTheirPage) {
    constexpr std::int64_t kStranger = 30003;
    receive("a1", kAnna, 1);
    receive("s1", kStranger, 2);
    settle();
    ASSERT_EQ(rows(), (std::vector<RowLook>{{"", "hello s1", true}, {"Anna", "hello a1", true}}));
    const std::pair<std::size_t, std::int64_t> taps[] = {{0, kStranger}, {1, kAnna}};
    for (const auto& [index, userID] : taps) {
        const UIView& avatar = *row(index)->avatarImageView();
        const CGSize size = avatar.bounds().size;
        TouchScreen::current().tap(avatar.convertPointToView(CGPointMake(size.width / 2, size.height / 2), nullptr));
        world.clock().advance(std::chrono::milliseconds(500));
        settle();
        auto* page = dynamic_cast<FriendsHomePageViewController*>(screens.stack->topViewController());
        ASSERT_NE(page, nullptr) << userID;
        EXPECT_EQ(page->user()->id, userID);
        screens.stack->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ChatsTabTest, TheTitleFollowsThePushClientsState) {
    const struct {
        std::int64_t status;
        const char* title;
    } cases[] = {
        {1, "CHAT_GETUI_STATUS_CONNECTING"}, {2, "MAIN_VIEW_TAB_ITEM_MSG"}, {7, "MAIN_VIEW_TAB_ITEM_MSG"},
        {0, "CHAT_GETUI_STATUS_UNCONNECT"},  {-1, "CHAT_GETUI_STATUS_UNCONNECT"},
    };
    EXPECT_EQ(tab->titleLable()->text(), "CHAT_GETUI_STATUS_UNCONNECT") << "the state at the start";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        chats.pusherStatus.set(c.status);
        settle();
        EXPECT_EQ(tab->titleLable()->text(), c.title);
    }
}

// The three red points follow their managers' flags, set on any thread; a tap on a header row
// asks for its screen and counts the click.
TEST_F(ChatsTabTest, HeaderRedPointsFollowTheFlagsAndTheRowsOpenTheirScreens) {
    LikeCommentManager& likes = LikeCommentManager::sharedInstance();
    QVActivityRemindManager& alerts = QVActivityRemindManager::sharedInstance();
    const auto points = [&] {
        return std::vector<bool>{!tab->newLikesRedPointLable()->isHidden(), !tab->newCommentsRedPointLable()->isHidden(),
                                 !tab->newActivityPointLable()->isHidden()};
    };
    EXPECT_EQ(points(), (std::vector<bool>{false, false, false}));
    const struct {
        std::function<void()> change;
        std::vector<bool> points;
    } steps[] = {
        {[&] { likes.unReadLikesCount.set(1); }, {true, false, false}},
        {[&] { std::thread([&] { likes.unReadCommentsCount.set(1); }).join(); }, {true, true, false}},
        {[&] { std::thread([&] { alerts.unReadAtomsCount.set(3); }).join(); }, {true, true, true}},
        {[&] { likes.unReadLikesCount.set(0); }, {false, true, true}},
        {[&] { alerts.unReadAtomsCount.set(0); }, {false, true, false}},
    };
    for (const auto& step : steps) {
        step.change();
        settle();
        EXPECT_EQ(points(), step.points);
    }
    // A lit point marks its row as new, as the outline lists it.
    const auto listed = [&] { return ScreenOutline::of(*screens.window).text(); };
    EXPECT_NE(listed().find("  row \"CHAT_NEW_COMMENT\" new\n"), std::string::npos) << listed();
    EXPECT_NE(listed().find("  row \"CHAT_NEW_ACTIVITY\"\n"), std::string::npos) << listed();

    // Without a main screen the rows have nowhere to push their lists; each counts its click.
    for (std::size_t index = 0; index < ChatsViewController::kHeaderRowCount; ++index) {
        UIView* headerRow = tab->headerRow(index);
        ASSERT_NE(headerRow, nullptr);
        EXPECT_EQ(headerRow->frame().origin.y, 60.0 * index);
        ASSERT_FALSE(headerRow->gestureRecognizers().empty());
        std::dynamic_pointer_cast<UITapGestureRecognizer>(headerRow->gestureRecognizers().front())->tap();
    }
    EXPECT_EQ(msgPageClicks(), (std::vector<std::string>{"赞", "评论", "活动提醒"}));
}

// Messages arrive on other threads while the tab redraws its rows: what a row shows of its
// chat is read on the chat queue, never straight from the chat while the queue changes it.
TEST_F(ChatsTabTest, RowsRedrawWhileMessagesArriveOnOtherThreads) {
    receive("a0", kAnna, 0);
    settle();
    std::atomic<bool> done = false;
    std::thread sender([&] {
        for (int i = 1; i <= 40; ++i) {
            receive("a" + std::to_string(i), kAnna, i);
        }
        done = true;
    });
    while (!done) {
        tab->tableView()->reloadData();
        world.loop().pump();
    }
    sender.join();
    settle();
    EXPECT_EQ(rows(), (std::vector<RowLook>{{"Anna", "hello a40", true}}));
}

}  // namespace
}  // namespace quelto
