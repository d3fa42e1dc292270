// The contact picker: choosing friends (marks, the preview strip, the search overlay) and what
// its done button makes of the choice in each mode.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "people/ChooseContactSearchView.h"
#include "people/ChooseContactsCell.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/Reachability.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/ToastView.h"
#include "ui/UIButton.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIImage.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using json = nlohmann::json;

constexpr std::int64_t kMe = 1;
// User ids past 32 bits, so a truncation shows.
constexpr std::int64_t kAnna = (std::int64_t{1} << 32) + 11;
constexpr std::int64_t kBo = (std::int64_t{1} << 32) + 12;
constexpr std::int64_t kChen = (std::int64_t{1} << 32) + 13;
constexpr std::int64_t kZhang = (std::int64_t{1} << 32) + 14;
// The group's id is past 32 bits as well: cut to 32 bits, 2^33 + 3 would come back as 3 and miss
// the checks on the peer and on the stored group.
constexpr std::int64_t kNewGroup = (std::int64_t{1} << 33) + 3;

// Builds a friend as a record with an id of its own around a user. The record id is the user id
// plus 1000, so code that sends one where the other belongs produces a number the tests do not
// expect.
std::shared_ptr<QVFriend> friendRecord(std::int64_t userID, const std::string& nickname,
                                       std::optional<std::string> alias = std::nullopt) {
    auto user = std::make_shared<QVUser>();
    user->id = userID;
    user->nickname = nickname;
    auto record = std::make_shared<QVFriend>();
    record->id = userID + 1000;
    record->status = 0;
    record->friend_info = user;
    record->alias = std::move(alias);
    return record;
}

// Signs in, gives the contacts manager four friends and keeps one picker that is not pushed yet. A
// test sets what its mode needs on the picker, calls open(), drives it by taps and typing, and
// reads the outcome from handed, toasts() and the requests the fake server recorded.
class ContactPickerTest : public testing::RestTest {
protected:
    // The members declared at the end of the class are already built when this body runs, so the
    // four friends can be imported here. The import follows the sign-in so that it finds a user
    // and a database, and the pump runs what it left on the loop before a test begins.
    ContactPickerTest() {
        testing::signInWithDatabase(kMe);
        QVContactsManager::sharedInstance().importFriendsFromDB({anna, bo, chen, zhang});
        world.loop().pump();
        forwardToken = NotificationCenter::defaultCenter().addObserver(
            "_QV_FORWARD_FRIEND_MESSAGE_", [this](const Notification&) { ++forwardBroadcasts; });
    }

    // Opens the picker as its openers do: settings first, then the push.
    ChooseContactsViewController& open(std::uint64_t mode, bool header = false) {
        picker->contactMode = mode;
        picker->needShowHeader = header;
        // Each conversation handed over is appended, so the size of handed tells no call, one call
        // and a repeated call apart.
        picker->chooseConversationHandle = [this](const auto& conversation) { handed.push_back(conversation); };
        screens.stack->pushViewController(picker, false);
        settle();
        return *picker;
    }

    // Lets work that hops between the chat queue and the main loop finish. onChatQueue returns its
    // block's result, so the empty block makes this thread wait for the queue; then the loop is
    // pumped until a pump reports nothing done. Either side may hand new work to the other, hence
    // three rounds. A test that depends on a server answer waits with world.runUntil instead.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            chats.onChatQueue([] {});
            while (world.loop().pump() > 0) {
            }
        }
    }

    // The friend's place in the manager's sections.
    static NSIndexPath pathOf(const std::shared_ptr<QVFriend>& record) {
        // The local pointer keeps this section list alive while the loop holds references into it.
        const auto sections = QVContactsManager::sharedInstance().getSortFriends();
        for (std::size_t section = 0; section < sections->size(); ++section) {
            const auto& rows = (*sections)[section].sectionArray;
            for (std::size_t row = 0; row < rows.size(); ++row) {
                // Records are compared by address, so this finds the fixture's own objects and not
                // an equal record built elsewhere.
                if (rows[row] == record) {
                    return NSIndexPath{section, row};
                }
            }
        }
        // This failure does not stop the test: the caller goes on with the first row, so later
        // failures in the same test may only follow from this one.
        ADD_FAILURE() << "not listed";
        return NSIndexPath{0, 0};
    }

    // The path is looked up again for each tap, so a tap does not depend on a position remembered
    // from an earlier section list.
    void tapFriend(const std::shared_ptr<QVFriend>& record) { picker->getTableView()->tapRowAtIndexPath(pathOf(record)); }

    // Gives null when the table has no cell there or the cell is of another class. Callers use the
    // result directly, so the friend must be listed and the picker open.
    ChooseContactsCell* rowOf(const std::shared_ptr<QVFriend>& record) {
        return dynamic_cast<ChooseContactsCell*>(picker->getTableView()->cellForRowAtIndexPath(pathOf(record)));
    }

    // Collects the messages of the toasts found in the window at this moment. Earlier ones can
    // still be among them, which is why tests compare the whole list or wait for its size to grow.
    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (ToastView* toast : screens.window->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    // The path must match exactly; the copies come back in the order the server received the
    // requests, so the last one is the latest.
    std::vector<testing::RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }

    // Types as a user would, focus first and then the text. The matches need not be there when
    // this returns, so callers wait for them with overlayShows().
    void typeSearch(const std::string& text) {
        picker->searchTextField()->becomeFirstResponder();
        picker->searchTextField()->insertText(text);
    }

    // True only for these very records in this order. With no overlay it is false rather than a
    // crash, so it can be polled while the search is still running.
    bool overlayShows(const std::vector<std::shared_ptr<QVFriend>>& records) {
        return picker->searchResultView() && picker->searchResultView()->resultArray() == records;
    }

    // The fields of a conversation are read on the chat queue, where the manager works on them. A
    // missing peer reads as 0, which is none of the ids used here.
    std::int64_t peerOf(const QVConversation& conversation) {
        return chats.onChatQueue([&] { return conversation.toUserOrGroup.value_or(0); });
    }
    std::int32_t typeOf(const QVConversation& conversation) {
        return chats.onChatQueue([&] { return conversation.type.value_or(0); });
    }

    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // Anna alone has an alias that differs from her nickname, so a text with "Anna" in it proves
    // that the alias was taken.
    std::shared_ptr<QVFriend> anna = friendRecord(kAnna, "anna.w", "Anna");
    std::shared_ptr<QVFriend> bo = friendRecord(kBo, "Bo");
    std::shared_ptr<QVFriend> chen = friendRecord(kChen, "Chen");
    std::shared_ptr<QVFriend> zhang = friendRecord(kZhang, "张三");
    // The stack starts with a plain root controller, so a picker that closes itself has something
    // to uncover and topViewController() changes.
    testing::ScreenStack screens{std::make_shared<UIViewController>()};
    std::shared_ptr<ChooseContactsViewController> picker = std::make_shared<ChooseContactsViewController>();
    std::vector<std::shared_ptr<QVConversation>> handed;
    int forwardBroadcasts = 0;
    // Declared last and so destroyed first, before the counter its callback increments.
    ObserverToken forwardToken;
};

// --- Choosing ---

TEST_F(ContactPickerTest, ChoosingMarksTheRowAndPreviewsTheFriendAtTheEndOfTheStrip) {
    open(ChooseContactsViewController::kModeChat);
    // Measured before anyone is chosen, while the strip is hidden, as the base for both height
    // checks below.
    const double fullHeight = picker->getTableView()->frame().size.height;
    EXPECT_TRUE(picker->previewScrollView()->isHidden());

    // Bo is tapped before Anna although the list shows Anna first, so the expected order can only
    // come from the taps.
    tapFriend(bo);
    tapFriend(anna);
    EXPECT_EQ(picker->selcectFriendsArray(), (std::vector{bo, anna}));
    EXPECT_TRUE(rowOf(bo)->friendSelected());
    EXPECT_EQ(rowOf(bo)->checkImageView()->image()->name(), "btn_sel_select");
    EXPECT_FALSE(picker->previewScrollView()->isHidden());
    EXPECT_EQ(picker->getTableView()->frame().size.height, fullHeight - ChooseContactsViewController::kPreviewHeight);
    QVAvatarView* second = picker->previewAvatarOf(*anna);
    ASSERT_NE(second, nullptr);
    // The second avatar starts after a margin of 10, the first avatar of 40 and a gap of 10: x = 2
    // * 10 + 40 = 60.
    EXPECT_EQ(second->frame(), CGRectMake(2 * 10 + 40, 6, 40, 40));
    EXPECT_EQ(second->alpha(), 1);
    // Two avatars give 4 * 10 + 2 * 40 = 120. The second one ends at 60 + 40 = 100, so 20 stay
    // free after it.
    EXPECT_EQ(picker->previewScrollView()->contentSize().width, 4 * 10 + 2 * 40);

    // A tap on the first avatar unchooses that friend; the next one slides into its place.
    auto* tap = dynamic_cast<UITapGestureRecognizer*>(picker->previewAvatarOf(*bo)->gestureRecognizers().front().get());
    ASSERT_NE(tap, nullptr);
    tap->tap();
    EXPECT_EQ(picker->selcectFriendsArray(), (std::vector{anna}));
    EXPECT_EQ(picker->previewAvatarOf(*bo), nullptr);
    EXPECT_EQ(picker->previewAvatarOf(*anna), second) << "an avatar moves, it is not made again";
    EXPECT_EQ(second->frame(), CGRectMake(10, 6, 40, 40));
    EXPECT_FALSE(rowOf(bo)->friendSelected());

    // A second tap on the row unchooses too. With the last friend gone the strip hides and the
    // table gets its whole height back.
    tapFriend(anna);
    EXPECT_TRUE(picker->selcectFriendsArray().empty());
    EXPECT_TRUE(picker->previewScrollView()->isHidden());
    EXPECT_EQ(picker->getTableView()->frame().size.height, fullHeight);
}

// A preselected friend cannot be tapped into the choice, neither in the list nor in the search
// overlay, so both ways are tried.
TEST_F(ContactPickerTest, APreselectedFriendIsDisabledEverywhereAndNeverChosen) {
    picker->setUncancelableSelectFriends({chen});
    open(ChooseContactsViewController::kModeChat);
    EXPECT_TRUE(rowOf(chen)->friendDisable());
    EXPECT_EQ(rowOf(chen)->checkImageView()->image()->name(), "btn_select_item_disable");
    tapFriend(chen);
    EXPECT_TRUE(picker->selcectFriendsArray().empty());
    EXPECT_TRUE(picker->previewScrollView()->isHidden());

    typeSearch("chen");
    ASSERT_TRUE(world.runUntil([&] { return overlayShows({chen}); }));
    picker->searchResultView()->tableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    // The cell is fetched after the tap, so it shows the state the tap left behind.
    auto* row = dynamic_cast<ChooseContactsCell*>(
        picker->searchResultView()->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->friendDisable());
    EXPECT_TRUE(picker->selcectFriendsArray().empty());
}

// Drives a cell without a table, to show that the two flags are kept apart and that disabled wins
// over selected for the image.
TEST_F(ContactPickerTest, TheMarksOfARowFollowItsFlags) {
    ChooseContactsCell cell(320);
    cell.setFriend(anna);
    EXPECT_EQ(cell.nicknameLable()->text(), "Anna") << "the alias before the nickname";
    cell.setFriendDisable(false);
    EXPECT_EQ(cell.checkImageView()->image()->name(), "btn_sel_default_no_mark");
    cell.setFriendSelected(true);
    cell.setFriendDisable(true);
    EXPECT_EQ(cell.checkImageView()->image()->name(), "btn_select_item_disable");
    // The selected flag was set before the cell was disabled and is not set again, so the selected
    // image here shows that disabling only covered it.
    cell.setFriendDisable(false);
    EXPECT_EQ(cell.checkImageView()->image()->name(), "btn_sel_select");
    cell.setFriend(bo);
    EXPECT_EQ(cell.nicknameLable()->text(), "Bo") << "no alias: the nickname";
}

// --- The search ---

TEST_F(ContactPickerTest, TheSearchOverlayShowsMatchesAndChoosingThereKeepsIt) {
    open(ChooseContactsViewController::kModeChat);
    // "zs" holds the first letters of zhang and san, the reading of 张三; neither letter occurs in
    // the name itself.
    typeSearch("zs");
    ASSERT_TRUE(world.runUntil([&] { return overlayShows({zhang}); }));
    EXPECT_EQ(picker->searchResultView()->frame(), picker->getTableView()->frame());

    // This first pick also brings up the preview strip, which shortens the table, so the overlay
    // has to be laid out again with it.
    picker->searchResultView()->tableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    EXPECT_EQ(picker->selcectFriendsArray(), (std::vector{zhang}));
    ASSERT_NE(picker->searchResultView(), nullptr);
    EXPECT_EQ(picker->searchTextField()->text(), "zs");
    EXPECT_TRUE(picker->searchTextField()->isFirstResponder()) << "a pick keeps the focus";
    EXPECT_EQ(picker->searchResultView()->frame(), picker->getTableView()->frame()) << "shortened with the table";

    // Blanks typed after the key leave the overlay as it was.
    picker->searchTextField()->insertText("  ");
    settle();
    EXPECT_TRUE(overlayShows({zhang}));

    picker->searchTextField()->tapClearButton();
    EXPECT_EQ(picker->searchResultView(), nullptr);
    EXPECT_EQ(picker->searchTextField()->text(), "");
    EXPECT_FALSE(picker->searchTextField()->isFirstResponder()) << "the clear button ends the editing";
    // Closing the overlay ends the search but not the choice: the friend picked there is marked in
    // the main list.
    EXPECT_TRUE(rowOf(zhang)->friendSelected());
}

TEST_F(ContactPickerTest, TheSearchFieldTakesTwentyCharacters) {
    open(ChooseContactsViewController::kModeChat);
    UITextField& field = *picker->searchTextField();
    field.becomeFirstResponder();
    field.insertText("abcdefghijklmnopqrst");
    EXPECT_FALSE(field.insertText("u")) << "the 21st character";
    EXPECT_EQ(field.text(), "abcdefghijklmnopqrst");

    // Nineteen characters leave room for one. Composing "zhang" replaces the "z" and makes 19 + 5
    // = 24, which is allowed while the text is marked; ending the composition keeps the first 20,
    // so only the "z" of it stays.
    field.setText("abcdefghijklmnopqrs");
    EXPECT_TRUE(field.setMarkedText("z"));
    EXPECT_TRUE(field.setMarkedText("zhang")) << "a composition may run past the limit";
    EXPECT_EQ(field.text(), "abcdefghijklmnopqrszhang");
    field.unmarkText();
    EXPECT_EQ(field.text(), "abcdefghijklmnopqrsz") << "and is cut when it ends";

    // Deleting the last character ends the search; the field keeps the focus for the next one.
    field.setText("b");
    field.deleteBackward();
    EXPECT_EQ(picker->searchResultView(), nullptr);
    EXPECT_TRUE(field.isFirstResponder());
}

// --- Modes 0 and 4: a chat ---

TEST_F(ContactPickerTest, OneFriendGivesTheSingleChatWithoutARequest) {
    open(ChooseContactsViewController::kModeChat);
    tapFriend(bo);
    picker->doneButton()->tap();
    settle();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(typeOf(*handed[0]), QVConversation::kSingleChat);
    EXPECT_EQ(peerOf(*handed[0]), kBo);

    // Handed over within the tap itself, with no settling in between. The pointers are compared,
    // so a second conversation object for the same peer would fail.
    picker->doneButton()->tap();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1], handed[0]) << "the stored chat again";
    EXPECT_EQ(server.requestCount(), 0u);
}

// With neither a chosen nor a preselected friend there is nobody to open a chat with, so the tap
// ends in a toast and the handle is not called.
TEST_F(ContactPickerTest, NobodyChosenShowsATip) {
    open(ChooseContactsViewController::kModeShare);
    picker->doneButton()->tap();
    EXPECT_EQ(toasts(), std::vector<std::string>{"CHAT_NOT_SELECT_FRIEND"});
    EXPECT_TRUE(handed.empty());
}

// Nobody is tapped here, yet no tip appears: the done button counts the preselected friend as a
// member, and one member makes a single chat.
TEST_F(ContactPickerTest, APreselectedPeerAloneIsTheChatWithThePeer) {
    picker->setUncancelableSelectFriends({chen});
    open(ChooseContactsViewController::kModeChat);
    picker->doneButton()->tap();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(peerOf(*handed[0]), kChen);
}

// From two members on, the chat needs a group, and its id comes from the server. The conversation
// is therefore handed over only after the answer, with that id as its peer.
TEST_F(ContactPickerTest, SeveralFriendsMakeAGroupChatOnTheServer) {
    server.route("POST", "/group/",
                 testing::FakeResponse::json(
                     json{{"meta", {{"code", 200}}}, {"data", {{"id", kNewGroup}, {"group_name", "Anna,Bo,Chen"}}}}.dump()));
    open(ChooseContactsViewController::kModeChat);
    tapFriend(anna);
    tapFriend(bo);
    tapFriend(chen);
    picker->doneButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return !handed.empty(); }));
    settle();

    const auto sent = requestsTo("/group/");
    ASSERT_EQ(sent.size(), 1u);
    // The bodies are compared as parsed JSON, so the order of keys does not matter, while members
    // must stand in the order of the taps. The name joins the displayed names, with Anna's alias
    // in place of "anna.w".
    EXPECT_EQ(json::parse(sent[0].body), (json{{"group_type", "0"},
                                               {"group_name", "Anna,Bo,Chen"},
                                               {"members", {kAnna, kBo, kChen}},
                                               {"apply_mode", true}}));
    EXPECT_EQ(typeOf(*handed[0]), QVConversation::kGroupChat);
    EXPECT_EQ(peerOf(*handed[0]), kNewGroup);
    EXPECT_NE(QVContactsManager::sharedInstance().getChatGroupByID(kNewGroup), nullptr);
}

// The preselected peer is added to the chosen friends for each request. Were it added to the kept
// choice itself, the second tap would send Chen twice, so both bodies are checked.
TEST_F(ContactPickerTest, AFailedGroupKeepsTheChoiceAndTheRetryCountsThePeerOnce) {
    server.route("POST", "/group/", testing::FakeResponse::json(R"({"meta": {"code": 500}})"));
    picker->setUncancelableSelectFriends({chen});
    open(ChooseContactsViewController::kModeChat);
    tapFriend(bo);
    picker->doneButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"CHAT_CREATE_GROUP_FAIL"});
    // A failure has to take the progress view away as well, or the picker kept open for a retry
    // would stay covered.
    EXPECT_EQ(picker->progressView(), nullptr);
    EXPECT_EQ(QVContactsManager::sharedInstance().chatGroups().size(), 0u);

    picker->doneButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("/group/").size() == 2; }));
    for (const auto& sent : requestsTo("/group/")) {
        EXPECT_EQ(json::parse(sent.body)["members"], (json{kBo, kChen}));
        EXPECT_EQ(json::parse(sent.body)["group_name"], "Bo,Chen");
    }
    EXPECT_TRUE(handed.empty());
}

// Two friends are needed to reach the network check, since a single friend gives a chat without
// any request.
TEST_F(ContactPickerTest, WithoutNetworkNoGroupIsAskedFor) {
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    open(ChooseContactsViewController::kModeChat);
    tapFriend(bo);
    tapFriend(chen);
    picker->doneButton()->tap();
    settle();
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    EXPECT_EQ(picker->progressView(), nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ContactPickerTest, AGroupNameIsCutToTwentyUnitsWithoutSplittingACharacter) {
    struct NameCase {
        std::vector<std::string> names;
        std::string expected;
    };
    // The limit counts UTF-16 units. In the second case 10 letters, a comma and 11 letters make
    // 22, so the last two go. In the third, 18 letters and the comma fill 19 and the emoji needs
    // units 20 and 21, so the name ends after the comma with 19.
    const std::vector<NameCase> cases = {
        {{"Anna", "Bo", "Chen"}, "Anna,Bo,Chen"},
        {{"abcdefghij", "klmnopqrstu"}, "abcdefghij,klmnopqrs"},
        // The cut falls inside the emoji's pair of units: the whole emoji goes.
        {{"abcdefghijklmnopqr", "\U0001F600x"}, "abcdefghijklmnopqr,"},
        {{"张三", "李四"}, "张三,李四"},
    };
    for (const NameCase& c : cases) {
        std::vector<std::shared_ptr<QVFriend>> members;
        for (const std::string& name : c.names) {
            // The members share user id 1, because only their displayed names enter the group
            // name.
            members.push_back(friendRecord(1, name));
        }
        EXPECT_EQ(ChooseContactsViewController::groupNameOf(members), c.expected);
    }
}

// --- Mode 1 ---

TEST_F(ContactPickerTest, ReturningFriendsHandsTheChoiceInOrderAndCloses) {
    // The optional tells a handle that was not called from one called with an empty list.
    std::optional<std::vector<std::shared_ptr<QVFriend>>> returned;
    picker->chooseFriendsHandle = [&](const auto& friends) { returned = friends; };
    picker->setUncancelableSelectFriends({anna});
    open(ChooseContactsViewController::kModeReturnFriends);
    tapFriend(chen);
    tapFriend(bo);
    picker->doneButton()->tap();
    settle();
    EXPECT_EQ(returned, (std::vector{chen, bo})) << "the preselected friend is not handed back";
    // This mode closes the picker by itself once the friends are handed back.
    EXPECT_NE(screens.stack->topViewController(), picker.get());
}

// --- Mode 2 ---

TEST_F(ContactPickerTest, AnInvitationSendsTheChosenGroupsAndFriendsAndReadsTheRefusal) {
    server.route("POST", "/activity/77/member/", testing::FakeResponse::json(R"({"meta": {"code": 2010002}})"));
    picker->inviteActivity = std::make_shared<QVPublishAtom>();
    picker->inviteActivity->id = 77;
    open(ChooseContactsViewController::kModeInvite, true);
    // Nothing is chosen yet, so the first tap must stop before the request.
    picker->doneButton()->tap();
    EXPECT_EQ(toasts(), std::vector<std::string>{"CHAT_INVITE_NO_SELECT_FRIEND_OR_GROUP"});
    EXPECT_EQ(server.requestCount(), 0u);

    auto group = std::make_shared<QVGroup>();
    group->id = kNewGroup;
    // Stands in for the group chooser's result, so the test needs no second screen.
    picker->chooseGroupsResult({group});
    EXPECT_EQ(picker->choosedGroupsCountLable()->text(), "GROUP_CHOOSE_COUNT_FORMAT");
    picker->doneButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("/activity/77/member/").size() == 1; }));
    // Without a chosen friend the body has no user_ids key at all, not an empty list.
    EXPECT_EQ(json::parse(requestsTo("/activity/77/member/")[0].body), (json{{"groups", {kNewGroup}}}));
    // Two, because the tip from the first tap is still counted.
    ASSERT_TRUE(world.runUntil([&] { return toasts().size() == 2; }));
    EXPECT_EQ(toasts().back(), "PUBLIC_ATOM_ACTIVITY_MAX_COUNT");
    EXPECT_EQ(screens.stack->topViewController(), picker.get()) << "the picker stays with its choice";

    // The new route replaces the refusal, so the same picker can try again.
    server.route("POST", "/activity/77/member/", testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    tapFriend(bo);
    picker->doneButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("/activity/77/member/").size() == 2; }));
    // The group is sent again without being chosen again, beside the friend added since: the
    // refusal left the choice alone.
    EXPECT_EQ(json::parse(requestsTo("/activity/77/member/")[1].body), (json{{"user_ids", {kBo}}, {"groups", {kNewGroup}}}));
    ASSERT_TRUE(world.runUntil([&] { return screens.stack->topViewController() != picker.get(); }));
}

// Every answer to an invitation, as the toast it shows; only a success closes the picker.
TEST_F(ContactPickerTest, AnInvitationsAnswerShowsTheToastOfItsCode) {
    // An unlisted code such as 2010004 gives the general failure, and so does an answer that is no
    // object. In the 500 case the body holds a code with a toast of its own, but the HTTP status
    // decides first. The success stands last because it closes the picker the other cases still
    // need.
    const struct {
        testing::FakeResponse answer;
        std::string toast;
    } cases[] = {
        {testing::FakeResponse::json(R"({"meta": {"code": 2010001}})"), "PUBLIC_ATOM_ACTIVITY_ALREADY_APPLIED"},
        {testing::FakeResponse::json(R"({"meta": {"code": 2010002}})"), "PUBLIC_ATOM_ACTIVITY_MAX_COUNT"},
        {testing::FakeResponse::json(R"({"meta": {"code": 2010003}})"), "PUBLIC_ATOM_NOT_ACTIVITY_MEMBER"},
        {testing::FakeResponse::json(R"({"meta": {"code": 2010005}})"), "PUBLIC_ATOM_ACTIVITY_DEADLINE"},
        {testing::FakeResponse::json(R"({"meta": {"code": 2010006}})"), "PUBLIC_ATOM_ACTIVITY_CANCEL"},
        {testing::FakeResponse::json(R"({"meta": {"code": 2010004}})"), "PUBLIC_ATOM_INVITE_FAILED"},
        {testing::FakeResponse::json(R"(["not", "an", "answer"])"), "PUBLIC_ATOM_INVITE_FAILED"},
        {testing::FakeResponse::json(R"({"meta": {"code": 2010002}})", 500), "PUBLIC_ATOM_INVITE_FAILED"},
        {testing::FakeResponse::json(R"({"meta": {"code": 200}})"), "PUBLIC_ATOM_INVITE_SUCCEED"},
    };
    picker->inviteActivity = std::make_shared<QVPublishAtom>();
    picker->inviteActivity->id = 78;
    open(ChooseContactsViewController::kModeInvite);
    tapFriend(chen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        server.route("POST", "/activity/78/member/", c.answer);
        // Toasts of earlier cases are still counted, so the wait is for one more than before the
        // tap.
        const std::size_t shown = toasts().size();
        picker->doneButton()->tap();
        ASSERT_TRUE(world.runUntil([&] { return toasts().size() > shown; }));
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_EQ(json::parse(requestsTo("/activity/78/member/").back().body), (json{{"user_ids", {kChen}}}));
        settle();
        EXPECT_EQ(screens.stack->topViewController() == picker.get(), c.toast != "PUBLIC_ATOM_INVITE_SUCCEED");
    }
}

// --- Mode 3 ---

TEST_F(ContactPickerTest, AForwardSendsOneCopyToEachChosenFriendThenBroadcastsOnce) {
    std::vector<std::shared_ptr<QVMessage>> sent;
    // Takes the outgoing messages at the point where they would be queued for sending, so the
    // copies can be inspected here.
    chats.setMessageTaskInserter([&](const auto& message, const auto&) { sent.push_back(message); });
    // The original is addressed to Zhang, who is not chosen, so a copy that kept its old receiver
    // would show.
    picker->forwardMessage = QVMessage::generateOutTextMessage("see you at eight", kZhang, QVConversation::kSingleChat);
    open(ChooseContactsViewController::kModeForward, true);
    picker->doneButton()->tap();
    EXPECT_EQ(toasts(), std::vector<std::string>{"CHAT_NOT_SELECT_FRIEND"});
    EXPECT_EQ(forwardBroadcasts, 0);

    tapFriend(anna);
    tapFriend(chen);
    picker->doneButton()->tap();
    settle();
    EXPECT_EQ(forwardBroadcasts, 1);
    ASSERT_EQ(sent.size(), 2u);
    std::vector<std::int64_t> receivers;
    for (const auto& message : sent) {
        // Message fields are read on the chat queue, as conversation fields are.
        chats.onChatQueue([&] {
            receivers.push_back(message->receiver_id.value_or(0));
            EXPECT_EQ(message->text, "see you at eight");
        });
    }
    EXPECT_EQ(receivers, (std::vector<std::int64_t>{kAnna, kChen}));
    EXPECT_EQ(server.requestCount(), 0u);
}

// --- The table ---

TEST_F(ContactPickerTest, TheHeaderRowsAndTheIndex) {
    picker->needF2FMenu = true;
    open(ChooseContactsViewController::kModeChat, true);
    EXPECT_EQ(picker->getTableView()->tableHeaderView()->frame().size.height, 104);
    EXPECT_NE(picker->chooseGroupRow(), nullptr);
    EXPECT_NE(picker->f2fRow(), nullptr);
    // The index has 27 titles although four friends fill at most four sections, so it does not
    // follow the sections present.
    EXPECT_EQ(picker->getTableView()->sectionIndexTitles().size(), 27u);
    EXPECT_EQ(picker->getTableView()->sectionIndexColor, UIColor::darkGrayColor());

    // The header is asked for, but the group row is hidden and the other row was not requested.
    // With no row to hold, its height must be 0.
    auto none = std::make_shared<ChooseContactsViewController>();
    none->needShowHeader = true;
    none->hideChooseGroup = true;
    screens.stack->pushViewController(none, false);
    settle();
    EXPECT_EQ(none->getTableView()->tableHeaderView()->frame().size.height, 0);
}

}  // namespace
}  // namespace quelto
