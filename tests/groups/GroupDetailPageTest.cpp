// The group detail page: its rows by role, how it loads (a cached role at once, an unknown one
// only after the answer, a non-member's rows), what it follows, and its actions: leaving and
// dissolving, joining, the mute and approval switches, clearing the chat, the applications.

#include <gtest/gtest.h>

#include <algorithm>

#include "GroupScreensFixture.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/QVUtils.h"
#include "media/QVMediaFile.h"
#include "people/AddFriendRequestViewController.h"
#include "foundation/JsonText.h"
#include "groups/GroupApplyViewController.h"
#include "groups/QVGroupApply.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "groups/TransferOwnerViewController.h"
#include "ui/ActionSheet.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

using Page = RuvuGroupDetailViewController;
using testing::answer;
using testing::FakeResponse;

class GroupDetailPageTest : public testing::GroupScreensTest {
protected:
    Page& open(std::shared_ptr<QVGroup> group) {
        Page::open(screens.stack.get(), std::move(group));
        settle();
        auto* page = dynamic_cast<Page*>(top());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // The row of that kind, scrolled into sight; null when the page has none.
    static UITableViewCell* rowOf(Page& page, int kind) {
        const auto& rows = page.rows();
        const auto found = std::find(rows.begin(), rows.end(), kind);
        if (found == rows.end()) {
            return nullptr;
        }
        const NSIndexPath path{0, static_cast<std::size_t>(found - rows.begin())};
        page.tableView()->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        page.tableView()->layoutIfNeeded();
        return page.tableView()->cellForRowAtIndexPath(path);
    }

    void tapRow(Page& page, int kind) {
        const auto& rows = page.rows();
        const auto found = std::find(rows.begin(), rows.end(), kind);
        ASSERT_NE(found, rows.end());
        rowOf(page, kind);
        page.tableView()->tapRowAtIndexPath(NSIndexPath{0, static_cast<std::size_t>(found - rows.begin())});
        settle();
    }

    // Presses the button across a row (quit, join).
    void pressRowButton(Page& page, int kind) {
        UITableViewCell* row = rowOf(page, kind);
        ASSERT_NE(row, nullptr);
        row->findViewOfType<UIButton>()->tap();
        settle();
    }

    UISwitch* switchOf(Page& page, int kind) {
        UITableViewCell* row = rowOf(page, kind);
        return row ? row->findViewOfType<UISwitch>() : nullptr;
    }

    bool titleMuted(const Page& page) const {
        const auto& title = page.titleLable()->attributedText();
        return title && title->string() != "GROUP_DETAIL_TITLE";
    }

    bool waitForAnswer(std::size_t requestsBefore) {
        const bool answered = world.runUntil([&] { return server.requestCount() > requestsBefore; });
        settle();
        world.runUntil([] { return false; }, std::chrono::milliseconds(50));
        settle();
        return answered;
    }

    static std::string path(std::int64_t id, const std::string& rest = "") {
        return "/group/" + std::to_string(id) + "/" + rest;
    }
};

// Each role has its rows; the owner alone has the approval switch, owner and administrators the
// applications and the editor, a viewer not in the group only the members, the description
// and the join button. Any other role has none.
TEST_F(GroupDetailPageTest, EachRoleHasItsRows) {
    using K = Page::RowKind;
    const struct Case {
        std::int32_t role;
        std::size_t rows;
        std::vector<int> has;
        std::vector<int> lacks;
    } cases[] = {
        {0, 33, {K::kApplicationsRow, K::kApprovalRow, K::kEditRow, K::kQuitRow, K::kAliasRow}, {K::kJoinRow}},
        {1, 30, {K::kApplicationsRow, K::kEditRow, K::kQuitRow, K::kNoDisturbRow}, {K::kApprovalRow, K::kJoinRow}},
        {2, 23, {K::kAliasRow, K::kNoDisturbRow, K::kClearRow, K::kQuitRow},
         {K::kApplicationsRow, K::kEditRow, K::kApprovalRow, K::kJoinRow}},
        {3, 15, {K::kMembersRow, K::kDescriptionRow, K::kJoinRow}, {K::kAliasRow, K::kQuitRow, K::kNoDisturbRow}},
        {4, 0, {}, {K::kMembersRow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        const std::vector<int> rows = Page::rowsForRole(c.role);
        EXPECT_EQ(rows.size(), c.rows);
        for (int kind : c.has) {
            EXPECT_NE(std::find(rows.begin(), rows.end(), kind), rows.end()) << kind;
        }
        for (int kind : c.lacks) {
            EXPECT_EQ(std::find(rows.begin(), rows.end(), kind), rows.end()) << kind;
        }
    }
    // The administrator's applications row goes straight into a gap; the owner's has a line.
    const auto owner = Page::rowsForRole(0);
    const auto admin = Page::rowsForRole(1);
    EXPECT_EQ(std::vector<int>(owner.begin() + 2, owner.begin() + 5), (std::vector<int>{12, 10, 0}));
    EXPECT_EQ(std::vector<int>(admin.begin() + 2, admin.begin() + 4), (std::vector<int>{12, 0}));
}

// The description row's height: 52 at least; the text (three lines at most) and 20, or with
// pictures 70; pictures alone 60.
TEST_F(GroupDetailPageTest, TheDescriptionRowTakesItsTextAndPictures) {
    const double width = 375;
    const UIFont font = UIFont::systemFontOfSize(14);
    const auto textHeight = [&](const std::string& text) {
        return QVUtils::computeTextSize(text, font, CGSizeMake(width - 145, std::ceil(3 * font.lineHeight()))).height;
    };
    const std::string longText(400, 'x');
    const std::string tenLines = "一\n二\n三\n四\n五\n六\n七\n八\n九\n十";
    const auto picture = std::make_shared<QVMediaFile>();
    const struct Case {
        const char* what;
        std::optional<std::string> text;
        bool pictures;
        double height;
    } cases[] = {
        {"nothing", std::nullopt, false, 52},
        {"a short text", "短", false, 52},
        {"pictures alone", std::nullopt, true, 60},
        {"ten lines: three shown", tenLines, false, textHeight(tenLines) + 20},
        {"a long text with pictures", longText, true, textHeight(longText) + 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVGroup group;
        group.group_description.set(c.text);
        if (c.pictures) {
            group.image_desc.set({picture});
        }
        EXPECT_DOUBLE_EQ(Page::descriptionRowHeight(group, width), c.height);
    }
    EXPECT_LE(textHeight(tenLines), std::ceil(3 * font.lineHeight()));
}

// A cached role shows its rows at once; a group known by its id only shows none until the
// service answers with the viewer's role.
TEST_F(GroupDetailPageTest, ACachedRoleShowsAtOnceAnUnknownOneAfterTheAnswer) {
    FakeResponse held = answer(groupAnswer(7, 2));
    held.held = true;
    server.route("GET", path(7), held);
    Page& cached = open(cachedGroup(7, 0));
    EXPECT_EQ(cached.rows().size(), 33u) << "the cached owner's rows before the answer";
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return cached.rows().size() == 23; })) << "the answer's member rows";
    EXPECT_EQ(manager.getChatGroupByID(7)->member_info.get()->group_role, 2);

    screens.stack->popViewControllerAnimated(false);
    FakeResponse heldAdministrator = answer(groupAnswer(8, 1));
    heldAdministrator.held = true;
    server.route("GET", path(8), heldAdministrator);
    auto idOnly = std::make_shared<QVGroup>();
    idOnly->id = 8;
    Page& unknown = open(idOnly);
    EXPECT_TRUE(unknown.rows().empty());
    EXPECT_EQ(unknown.tableView()->numberOfRowsInSection(0), 0u);
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 2; }));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return unknown.rows().size() == 30; }));
    EXPECT_EQ(unknown.group(), manager.getChatGroupByID(8)) << "the page now shows the cached group";
}

// A chat's group that is not cached opens its page by the chat's id: the page loads it and
// shows the viewer's rows.
TEST_F(GroupDetailPageTest, AChatsGroupNotCachedOpensItsPageByItsID) {
    constexpr std::int64_t kChatGroup = 4294967397;
    server.route("GET", path(kChatGroup), answer(groupAnswer(kChatGroup, 2)));
    ASSERT_EQ(manager.getChatGroupByID(kChatGroup), nullptr);
    const auto chat = std::make_shared<QVConversation>();
    Page::openGroupOfChat(screens.stack.get(), kChatGroup, chat);
    settle();
    auto* page = dynamic_cast<Page*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->group()->id, kChatGroup);
    EXPECT_EQ(page->conversation(), chat);
    ASSERT_TRUE(world.runUntil([&] { return page->rows().size() == 23; }));
    EXPECT_EQ(server.requests().front().path, path(kChatGroup));
    EXPECT_EQ(page->group(), manager.getChatGroupByID(kChatGroup));
    EXPECT_EQ(page->groupNameLable()->text(), "徒步队");
}

// A membership answered without a role reads as not a member, never as the owner.
TEST_F(GroupDetailPageTest, AMembershipWithoutARoleGetsANonMembersRows) {
    server.route("GET", path(12),
                 answer(R"({"id":12,"group_name":"徒步队","member_count":3,"member_info":{"id":912,"group":12}})"));
    auto idOnly = std::make_shared<QVGroup>();
    idOnly->id = 12;
    Page& page = open(idOnly);
    ASSERT_TRUE(world.runUntil([&] { return !page.rows().empty(); }));
    EXPECT_EQ(page.viewerRole(), Page::kNotMember);
    EXPECT_EQ(page.rows(), Page::rowsForRole(Page::kNotMember));
}

// A shared card carries its sender's role: the page opened from it shows no role rows, and a
// viewer not in the group gets the non-member rows from the answer, without a members list to
// open; the share button stays.
TEST_F(GroupDetailPageTest, AGroupFromACardWaitsForTheServiceAndShowsANonMembersRows) {
    FakeResponse held = FakeResponse::json(jsonText(
        nlohmann::json{{"meta", {{"code", 2050001}}}, {"data", nlohmann::json::parse(groupAnswer(4294967396, std::nullopt))}}));
    held.held = true;
    server.route("GET", path(4294967396), held);
    QVGroup card;
    card.id = 4294967396;  // past 32 bits
    card.group_name.set(std::string("古琴"));
    card.member_info.get()->member_id = 1;
    card.member_info.get()->group_role = 0;  // the sender owns it
    Page::openSeenGroup(screens.stack.get(), card);
    settle();
    auto* page = dynamic_cast<Page*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->rows().empty()) << "no owner's rows from the sender's card";
    EXPECT_FALSE(page->shareButton()->isHidden());
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return page->rows().size() == 15; }));
    EXPECT_EQ(page->viewerRole(), Page::kNotMember);
    EXPECT_FALSE(page->shareButton()->isHidden());
    EXPECT_EQ(manager.getChatGroupByID(4294967396), nullptr) << "a group one is not in is not kept";
    EXPECT_EQ(rowOf(*page, Page::kMembersRow)->accessoryType, UITableViewCellAccessoryType::None);
    tapRow(*page, Page::kMembersRow);
    EXPECT_EQ(top(), page);
    EXPECT_EQ(server.requests().back().path, path(4294967396));
}

// A failed load keeps what is shown and says so; a role beyond the known ones shows no row.
TEST_F(GroupDetailPageTest, AFailedLoadKeepsTheRowsAndAnUnknownRoleShowsNone) {
    server.route("GET", path(9), answer("null", 500, 500));
    Page& page = open(cachedGroup(9, 2));
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_GET_DETAIL_FAIL"});
    EXPECT_EQ(page.rows().size(), 23u);

    screens.stack->popViewControllerAnimated(false);
    server.route("GET", path(10), answer(groupAnswer(10, 4)));
    Page& odd = open(cachedGroup(10, 4));
    ASSERT_TRUE(waitForAnswer(1));
    EXPECT_TRUE(odd.rows().empty());
    EXPECT_NE(odd.groupNameLable(), nullptr);
}

// A new join application of this group raises the applications row's red point while the page
// is open; the row clears the group's badge and opens its pending applications.
TEST_F(GroupDetailPageTest, TheApplicationsRowFollowsTheBadgeAndClearsIt) {
    server.route("GET", path(11), answer(groupAnswer(11, 0)));
    server.route("GET", path(11, "pending/"), answer("[]"));
    Page& page = open(cachedGroup(11, 0));
    waitForAnswer(0);
    const auto redPoint = [&] { return rowOf(page, Page::kApplicationsRow)->findViewByName("applicationsRedPoint"); };
    ASSERT_NE(redPoint(), nullptr);
    EXPECT_TRUE(redPoint()->isHidden());
    auto badge = std::make_shared<QVGroupApply>();
    badge->group = group(11);
    manager.updatePendingApplicationAtom(badge);
    settle();
    EXPECT_FALSE(redPoint()->isHidden());
    EXPECT_EQ(manager.pendingApplicationCount.get(), 1);

    tapRow(page, Page::kApplicationsRow);
    EXPECT_EQ(manager.pendingApplicationCount.get(), 0);
    auto* list = dynamic_cast<GroupApplyViewController*>(top());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->group(), page.group());
}

// Leaving: an owner of more than three members is offered the transfer and nothing is sent; an
// owner of three is asked to dissolve; anyone else leaves at once; the service's "hand it over
// first" offers the transfer too. Cancel sends nothing.
TEST_F(GroupDetailPageTest, LeavingFollowsTheRoleAndTheGroupsSize) {
    const struct Case {
        const char* what;
        std::int32_t role;
        std::int64_t members;
        std::optional<std::string> alert;
        bool sends;
    } cases[] = {
        {"owner of four", 0, 4, "GROUP_DISSOLVE_TRANSFER_OWNER_ALERT", false},
        {"owner of three", 0, 3, "GROUP_DISSOLVE_ALERT", true},
        {"administrator", 1, 9, std::nullopt, true},
        {"member", 2, 9, std::nullopt, true},
    };
    std::int64_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        server.route("GET", path(id), answer(groupAnswer(id, c.role, c.members)));
        server.route("POST", path(id, "member_quit/"), answer(groupAnswer(id, c.role, c.members)));
        Page& page = open(cachedGroup(id, c.role, c.members));
        waitForAnswer(0);
        const std::size_t before = server.requestCount();
        pressRowButton(page, Page::kQuitRow);
        ASSERT_NE(page.confirmSheet(), nullptr);
        page.confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
        settle();
        EXPECT_EQ(alertTitle(), c.alert);
        if (c.alert) {
            EXPECT_EQ(server.requestCount(), before);
            pressAlertButton(c.sends ? 1 : 0);
        }
        if (c.sends) {
            ASSERT_TRUE(world.runUntil([&] { return top() != &page; }));
            EXPECT_EQ(server.requests().back().path, path(id, "member_quit/"));
            EXPECT_EQ(manager.getChatGroupByID(id), nullptr);
        } else {
            EXPECT_EQ(server.requestCount(), before);
            EXPECT_EQ(top(), &page);
            screens.stack->popViewControllerAnimated(false);
        }
        settle();
    }

    // The sheet's cancel sends nothing; a refusal that asks for the transfer offers it.
    server.route("GET", path(30), answer(groupAnswer(30, 0, 2)));
    server.route("POST", path(30, "member_quit/"), answer(groupAnswer(30, 0, 2), 2050005));
    Page& page = open(cachedGroup(30, 0, 2));
    waitForAnswer(0);
    std::size_t before = server.requestCount();
    pressRowButton(page, Page::kQuitRow);
    page.confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 1});
    settle();
    EXPECT_EQ(alertTitle(), std::nullopt);
    EXPECT_EQ(server.requestCount(), before);
    pressRowButton(page, Page::kQuitRow);
    page.confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    settle();
    pressAlertButton(1);
    before = server.requestCount();
    ASSERT_TRUE(world.runUntil([&] { return alertTitle() == "GROUP_DISSOLVE_TRANSFER_OWNER_ALERT"; }));
    EXPECT_EQ(top(), &page);
    EXPECT_NE(manager.getChatGroupByID(30), nullptr);
}

// An owner who never opened the member list can still leave a big group: the transfer screen
// fetches the members none of which are cached, and lists them all but the owner.
TEST_F(GroupDetailPageTest, TheTransferScreenFetchesTheMembersItHasNoneOf) {
    server.route("GET", path(40), answer(groupAnswer(40, 0, 4)));
    server.route("GET", path(40, "member"),
                 answer(R"([{"id":940,"group":40,"group_role":0,"member":{"id":1,"nickname":"我"}},
                            {"id":41,"group":40,"group_role":1,"member":{"id":11,"nickname":"李四"}},
                            {"id":42,"group":40,"group_role":2,"member":{"id":12,"nickname":"王五"}}])"));
    Page& page = open(cachedGroup(40, 0, 4));
    waitForAnswer(0);
    ASSERT_EQ(manager.getChatGroupByID(40)->group_members.count(), 0u);
    pressRowButton(page, Page::kQuitRow);
    page.confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    settle();
    ASSERT_EQ(alertTitle(), "GROUP_DISSOLVE_TRANSFER_OWNER_ALERT");
    pressAlertButton(1);
    auto* transfer = dynamic_cast<TransferOwnerViewController*>(top());
    ASSERT_NE(transfer, nullptr);
    ASSERT_TRUE(world.runUntil([&] { return transfer->sections().size() == 2; }));
    EXPECT_EQ(transfer->sections()[0].sectionTitle, "L");
    EXPECT_EQ(transfer->sections()[1].sectionArray.front()->user->nickname, "王五");
    EXPECT_EQ(transfer->tableView()->numberOfRowsInSection(0), 1u);
}

// Joining a group without approval sends the application at once and leaves on the service's
// yes; a refusal says why and the page stays.
TEST_F(GroupDetailPageTest, ADirectJoinLeavesOnTheServicesYesAndSaysWhyItWasRefused) {
    const struct Case {
        const char* what;
        FakeResponse answer;
        std::optional<std::string> toast;
    } cases[] = {
        {"gone", answer("null", 2050002), "GROUP_NOT_EXIST"},
        {"in it already", answer("null", 2050003), "GROUP_ALREADY_JOINED"},
        {"applied already", answer("null", 2050004), "GROUP_ALREADY_APPLIED"},
        {"server error", answer("null", 500, 500), "GROUP_APPLY_FAILED"},
        {"joined", answer(groupAnswer(40, 2)), std::nullopt},
    };
    const std::string notMember =
        jsonText(nlohmann::json{{"meta", {{"code", 2050001}}}, {"data", nlohmann::json::parse(groupAnswer(40, std::nullopt))}});
    server.route("GET", path(40), FakeResponse::json(notMember));
    auto seen = std::make_shared<QVGroup>();
    seen->id = 40;
    Page& page = open(seen);
    ASSERT_TRUE(world.runUntil([&] { return page.rows().size() == 15; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.route("POST", path(40, "apply/"), c.answer);
        const std::size_t before = server.requestCount();
        pressRowButton(page, Page::kJoinRow);
        ASSERT_TRUE(waitForAnswer(before));
        EXPECT_EQ(nlohmann::json::parse(server.requests().back().body), (nlohmann::json{{"comment", ""}}));
        // The answer shows as a toast or as the page gone.
        EXPECT_TRUE(world.runUntil([&] { return !toasts().empty() || top() != &page; }));
        settle();
        if (c.toast) {
            EXPECT_EQ(toasts(), std::vector<std::string>{*c.toast});
            EXPECT_EQ(top(), &page);
            letToastsGo();
        } else {
            EXPECT_TRUE(toasts().empty());
            EXPECT_NE(top(), &page);
        }
    }
}

// Joining a group that takes members on approval opens the application with a message and
// sends nothing from the page, which stays underneath.
TEST_F(GroupDetailPageTest, JoiningAGroupWithApprovalAsksForAMessage) {
    auto answerGroup = nlohmann::json::parse(groupAnswer(41, std::nullopt));
    answerGroup["apply_mode"] = true;
    server.route("GET", path(41),
                 FakeResponse::json(jsonText(nlohmann::json{{"meta", {{"code", 2050001}}}, {"data", answerGroup}})));
    auto seen = std::make_shared<QVGroup>();
    seen->id = 41;
    Page& page = open(seen);
    ASSERT_TRUE(world.runUntil([&] { return page.rows().size() == 15; }));
    settle();
    const std::size_t before = server.requestCount();
    pressRowButton(page, Page::kJoinRow);
    auto* request = dynamic_cast<AddFriendRequestViewController*>(top());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->group, page.group());
    EXPECT_EQ(server.requestCount(), before);
    const auto& stack = screens.stack->viewControllers();
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack[stack.size() - 2].get(), &page);
}

// The service answering the mute with meta.code 404 agreed as well: the switch stays on.
TEST_F(GroupDetailPageTest, AMuteAnsweredGoneStaysOn) {
    server.route("GET", path(50), answer(groupAnswer(50, 0)));
    Page& page = open(cachedGroup(50, 0));
    waitForAnswer(0);
    const auto membership = page.group()->member_info.get();

    server.route("PATCH", path(50, "member/950/"), answer("null", 404));
    switchOf(page, Page::kNoDisturbRow)->tap();
    ASSERT_TRUE(world.runUntil([&] { return membership->disturb_mode == true; }));
    settle();
    EXPECT_TRUE(switchOf(page, Page::kNoDisturbRow)->isOn());
    EXPECT_TRUE(titleMuted(page));
    EXPECT_TRUE(toasts().empty());
}

// The mute and approval switches change the shared records only once the service agreed; a
// refusal puts the switch back and says so.
TEST_F(GroupDetailPageTest, TheSwitchesChangeTheGroupOnlyOnTheServicesYes) {
    server.route("GET", path(50), answer(groupAnswer(50, 0)));
    Page& page = open(cachedGroup(50, 0));
    waitForAnswer(0);
    const auto membership = page.group()->member_info.get();

    server.route("PATCH", path(50, "member/950/"), answer("null", 500, 500));
    switchOf(page, Page::kNoDisturbRow)->tap();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"FRIEND_NO_DISTURB_FAILED"});
    EXPECT_FALSE(switchOf(page, Page::kNoDisturbRow)->isOn());
    EXPECT_EQ(membership->disturb_mode, std::nullopt) << "the shared record is left as it was";
    EXPECT_FALSE(titleMuted(page));
    letToastsGo();

    server.route("PATCH", path(50, "member/950/"), answer(R"({"id":950,"disturb_mode":true})"));
    switchOf(page, Page::kNoDisturbRow)->tap();
    ASSERT_TRUE(world.runUntil([&] { return membership->disturb_mode == true; }));
    settle();
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body), (nlohmann::json{{"disturb_mode", true}}));
    EXPECT_TRUE(switchOf(page, Page::kNoDisturbRow)->isOn());
    EXPECT_TRUE(titleMuted(page));

    server.route("PATCH", path(50), answer("null", 400));
    switchOf(page, Page::kApprovalRow)->tap();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"FRIEND_APPROVE_FAILED"});
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body), (nlohmann::json{{"apply_mode", true}}));
    EXPECT_FALSE(switchOf(page, Page::kApprovalRow)->isOn());
    EXPECT_FALSE(page.group()->apply_mode.value_or(false));
}

// Clearing looks the group's chat up when the page was not opened from it, and says when there
// is nothing to clear.
TEST_F(GroupDetailPageTest, ClearingTheChatSaysWhenThereIsNothingToClear) {
    server.route("GET", path(60), answer(groupAnswer(60, 2)));
    Page& page = open(cachedGroup(60, 2));
    waitForAnswer(0);
    tapRow(page, Page::kClearRow);
    page.confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    settle();
    EXPECT_EQ(toasts(), std::vector<std::string>{"GROUP_CLEAR_NOTHING"});
    letToastsGo();

    QVChatsManager& chats = QVChatsManager::sharedInstance();
    auto conversation = std::make_shared<QVConversation>();
    conversation->type = QVConversation::kGroupChat;
    conversation->fromUser = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
    conversation->toUserOrGroup = 60;
    conversation = chats.insertConversation(conversation);
    chats.setMessageTaskInserter([](const auto&, const auto&) {});
    chats.sendMessage(QVMessage::generateOutTextMessage("大家好", 60, QVConversation::kGroupChat), conversation);
    ASSERT_FALSE(chats.getMessages(*conversation).empty());
    tapRow(page, Page::kClearRow);
    page.confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(world.runUntil([&] { return chats.getMessages(*conversation).empty(); }));
    settle();
    EXPECT_TRUE(toasts().empty());
}

// A page closed before its answers hears nothing of them: no rows, no toast, no crash.
TEST_F(GroupDetailPageTest, APageClosedBeforeItsAnswersIgnoresThem) {
    FakeResponse held = answer("null", 500, 500);
    held.held = true;
    server.route("GET", path(70), held);
    server.route("POST", path(70, "apply/"), held);
    auto seen = std::make_shared<QVGroup>();
    seen->id = 70;
    std::weak_ptr<UIViewController> closed;
    {
        Page& page = open(seen);
        closed = page.shared_from_this();
        page.backAction();
    }
    settle();
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    EXPECT_TRUE(closed.expired());
    server.release();
    world.runUntil([] { return false; }, std::chrono::milliseconds(100));
    settle();
    EXPECT_TRUE(toasts().empty());
}

}  // namespace
}  // namespace quelto
