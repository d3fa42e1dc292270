// The join applications: the list by its source, each row's status by who applied, where a tap
// leads, approving the application a row showed, and the thread with its replies and approval.

#include <gtest/gtest.h>

#include <sstream>

#include "GroupScreensFixture.h"
#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "core/RestRequest.h"
#include "foundation/JsonText.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "groups/GroupApplyPendingStatusCell.h"
#include "groups/GroupApplyViewController.h"
#include "groups/QVGroupApplication.h"
#include "groups/ReplyGroupApplicationViewController.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "ui/PullToRefreshView.h"
#include "ui/ScreenOutline.h"
#include "ui/TerminalScreen.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::answer;
using testing::FakeResponse;

constexpr std::int64_t kGroup = 3001;
constexpr std::int64_t kApplicant = 55;
constexpr std::int64_t kMe = 1;  // the group tests' signed-in user

// An application to the group: by `applicant`, with a latest message or none.
nlohmann::json application(std::int64_t id, std::int64_t applicant, int status, const std::string& latest = "") {
    nlohmann::json made{{"id", id},
                        {"group", {{"id", kGroup}, {"group_name", "徒步队"}}},
                        {"user", {{"id", applicant}, {"nickname", "applicant" + std::to_string(applicant)}}},
                        {"status", status}};
    if (!latest.empty()) {
        made["latest_comment"] = {{"text", latest}, {"author", made["user"]}};
    }
    return made;
}

FakeResponse listAnswer(const nlohmann::json& applications) {
    return FakeResponse::json(jsonText(nlohmann::json{{"meta", {{"code", 200}}}, {"data", applications}}));
}

class GroupApplicationsTest : public testing::GroupScreensTest {
protected:
    GroupApplyViewController& openList(std::shared_ptr<QVGroup> group = nullptr) {
        auto list = std::make_shared<GroupApplyViewController>();
        list->setGroup(std::move(group));
        push(list);
        EXPECT_TRUE(world.runUntil([&] { return !list->pullToRefreshView()->isAnimating(); }));
        settle();
        return *list;
    }

    static GroupApplyStatusCell* rowAt(GroupApplyViewController& list, std::size_t row) {
        return dynamic_cast<GroupApplyStatusCell*>(list.tableView()->cellForRowAtIndexPath(NSIndexPath{0, row}));
    }

    ReplyGroupApplicationViewController& openThread(const nlohmann::json& detail, const nlohmann::json& shown) {
        server.route("GET", "/group/request/" + std::to_string(shown["id"].get<std::int64_t>()) + "/", answer(jsonText(detail)));
        auto thread = std::make_shared<ReplyGroupApplicationViewController>();
        thread->setApplication(fromJson<QVGroupApplication>(shown));
        push(thread);
        EXPECT_TRUE(world.runUntil([&] { return !thread->rows().empty(); }));
        settle();
        return *thread;
    }
};

// The empty list's text shows only once an answer said the list is empty: not while the first
// answer is on its way, with the rows still to come.
TEST_F(GroupApplicationsTest, TheEmptyTextWaitsForAnAnswerThatSaysSo) {
    FakeResponse held = listAnswer(nlohmann::json::array({application(1, kApplicant, 0, "想加入")}));
    held.held = true;
    server.route("GET", "/group/request/", held);
    auto list = std::make_shared<GroupApplyViewController>();
    push(list);
    std::ostringstream said;
    TerminalScreen terminal{*screens.window, said, [] {}};
    const std::string empty = NSLocalizedString("GUIDE_GROUP_REQUEST_EMPTY");
    const auto shows = [&](const std::string& text) {
        return ScreenOutline::of(*screens.window).text().find(text) != std::string::npos;
    };
    ASSERT_TRUE(world.runUntil([&] { return !server.requests().empty() && server.requests().back().path == "/group/request/"; }));
    terminal.perform("show");
    world.loop().pump();
    EXPECT_FALSE(shows(empty)) << said.str();
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return shows("row \""); })) << ScreenOutline::of(*screens.window).text();
    EXPECT_FALSE(shows(empty));

    server.route("GET", "/group/request/", listAnswer(nlohmann::json::array()));
    terminal.perform("swipe down");
    EXPECT_TRUE(world.runUntil([&] { return shows(empty); })) << ScreenOutline::of(*screens.window).text();
}

// Opened from a group's page the list is the group's pending applications; from the group list
// every application of the user's. Each row's button follows who applied and the status.
TEST_F(GroupApplicationsTest, TheListComesFromItsSourceAndEachRowShowsItsStatus) {
    server.route("GET", "/group/3001/pending/", listAnswer(nlohmann::json::array()));
    GroupApplyViewController& pending = openList(group(kGroup));
    EXPECT_EQ(server.requests().back().path + "?" + server.requests().back().query, "/group/3001/pending/?page_size=10000");
    EXPECT_EQ(pending.tableView()->backgroundColor(), UIColor::fromRGB(242, 242, 242)) << "an empty list";
    screens.stack->popViewControllerAnimated(false);

    server.route("GET", "/group/request/",
                 listAnswer(nlohmann::json::array({application(1, kApplicant, 0, "想加入"), application(2, kApplicant, 1),
                             application(3, kMe, 0), application(4, kMe, 1), application(5, kApplicant, 7)})));
    GroupApplyViewController& list = openList();
    EXPECT_EQ(server.requests().back().path + "?" + server.requests().back().query, "/group/request/?page_size=10000");
    ASSERT_EQ(list.applications().size(), 5u);
    EXPECT_EQ(list.tableView()->backgroundColor(), UIColor::whiteColor());
    const struct Row {
        std::int64_t status;
        std::string button;
        bool enabled;
        std::string name;
        std::string reason;
    } rows[] = {
        {0, "GROUP_STATUS_PENDING", true, "applicant55", "想加入"},
        {1, "GROUP_STATUS_ADDED", false, "applicant55", "GROUP_JOIN_DEFAULT_TITLEapplicant55"},
        {2, "GROUP_STATUS_APPLYING", false, "徒步队", "GROUP_JOIN_DEFAULT_TITLEapplicant1"},
        {3, "GROUP_STATUS_APPROVED", false, "徒步队", "GROUP_JOIN_DEFAULT_TITLEapplicant1"},
        {7, "", true, "applicant55", "GROUP_JOIN_DEFAULT_TITLEapplicant55"},
    };
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        SCOPED_TRACE(index);
        GroupApplyStatusCell* row = rowAt(list, index);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getMemberStatus(), rows[index].status);
        EXPECT_EQ(row->statusButton()->titleForState(UIControlStateNormal).value_or(""), rows[index].button);
        EXPECT_EQ(row->statusButton()->isEnabled(), rows[index].enabled);
        EXPECT_EQ(row->nameLable()->text(), rows[index].name);
        EXPECT_EQ(row->reasonLable()->text(), rows[index].reason);
    }
}

// A pending application opens its thread; someone else's approved one the applicant's page; the
// user's own approved one the group's page.
TEST_F(GroupApplicationsTest, ATapOnARowLeadsByWhoAppliedAndTheStatus) {
    server.route("GET", "/group/request/",
                 listAnswer(nlohmann::json::array({application(1, kApplicant, 0), application(2, kApplicant, 1), application(4, kMe, 1)})));
    server.route("GET", "/group/request/1/", answer(jsonText(application(1, kApplicant, 0))));
    GroupApplyViewController& list = openList();
    // What a tap on a row opened, by kind; the page of a group with its id and whether its role
    // is known.
    const auto tap = [&](std::size_t row) {
        list.tableView()->tapRowAtIndexPath(NSIndexPath{0, row});
        settle();
        std::string opened = "nothing";
        if (dynamic_cast<ReplyGroupApplicationViewController*>(top())) {
            opened = "thread";
        } else if (dynamic_cast<FriendsHomePageViewController*>(top())) {
            opened = "home page";
        } else if (auto* page = dynamic_cast<RuvuGroupDetailViewController*>(top())) {
            opened = "group " + std::to_string(page->group()->id) +
                     (page->group()->member_info.get()->group_role ? " with a role" : "");
        }
        screens.stack->popToViewController(&list, false);
        settle();
        return opened;
    };
    EXPECT_EQ(tap(0), "thread");
    EXPECT_EQ(tap(1), "home page");
    EXPECT_EQ(tap(2), "group 3001") << "nothing but the group's face from the application's copy";
}

// A row approves the application it shows, even when the list was reloaded in between; success
// closes the list, a refusal says so and keeps it.
TEST_F(GroupApplicationsTest, ARowApprovesTheApplicationItShowed) {
    server.route("GET", "/group/request/", listAnswer(nlohmann::json::array({application(1, kApplicant, 0), application(2, 66, 0)})));
    GroupApplyViewController& list = openList();
    GroupApplyStatusCell* first = rowAt(list, 0);
    ASSERT_NE(first, nullptr);
    // The list changes under the row before the tap: the row still holds its own application.
    server.route("GET", "/group/request/", listAnswer(nlohmann::json::array({application(2, 66, 0), application(1, kApplicant, 0)})));
    list.pullToRefreshView()->triggerRefresh();
    ASSERT_TRUE(world.runUntil([&] { return list.applications().front()->id == 2; }));

    server.route("POST", "/group/3001/approve/", answer("null", 400));
    ASSERT_EQ(first->application()->id, 1);
    first->statusButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"GROUP_APPROVE_FAILED"});
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body), (nlohmann::json{{"user_id", kApplicant}}));
    EXPECT_EQ(top(), &list);

    server.route("POST", "/group/3001/approve/", answer(R"({"id":901,"status":0,"member":{"id":55}})"));
    first->statusButton()->tap();
    ASSERT_TRUE(world.runUntil([&] { return top() != &list; }));
}

// A failed reload keeps the rows of the last one.
TEST_F(GroupApplicationsTest, AFailedReloadKeepsTheRows) {
    server.route("GET", "/group/request/", listAnswer(nlohmann::json::array({application(1, kApplicant, 0)})));
    GroupApplyViewController& list = openList();
    server.route("GET", "/group/request/", answer("null", 500, 500));
    list.pullToRefreshView()->triggerRefresh();
    ASSERT_TRUE(world.runUntil([&] { return !list.pullToRefreshView()->isAnimating(); }));
    EXPECT_EQ(list.applications().size(), 1u);
}

// A list too large to read keeps the rows of the last one, and the screen says it could not
// be read.
TEST_F(GroupApplicationsTest, AListTooLargeToReadIsSaidSoAndKeepsTheRows) {
    server.route("GET", "/group/request/", listAnswer(nlohmann::json::array({application(1, kApplicant, 0)})));
    GroupApplyViewController& list = openList();
    EXPECT_TRUE(toasts().empty());
    const nlohmann::json more = nlohmann::json::array({application(1, kApplicant, 0), application(2, 66, 0)});
    server.route("GET", "/group/request/", FakeResponse::oversizedJson(more.dump(), RestRequest::kMaxAnswerBytes));
    list.pullToRefreshView()->triggerRefresh();
    ASSERT_TRUE(world.runUntil([&] { return !list.pullToRefreshView()->isAnimating(); }));
    EXPECT_EQ(list.applications().size(), 1u);
    EXPECT_EQ(toasts(), std::vector<std::string>{"RECOMMAND_OFFICE_ACCOUNT_REFRESH_FAIL"});
    EXPECT_TRUE(world.logContains("REST GET /group/request/ failed: too large"));
}

// The thread shows its three latest messages, an empty one as "I am <nickname>"; a reply joins
// it; the approve button shows for someone else's pending application only.
TEST_F(GroupApplicationsTest, TheThreadShowsItsLatestMessagesAndTakesReplies) {
    nlohmann::json detail = application(8, kApplicant, 0);
    detail["comments"] = nlohmann::json::array();
    for (const char* text : {"一", "二", "", "四", "五"}) {
        detail["comments"].push_back({{"text", text}, {"author", {{"id", kApplicant}, {"nickname", "阿明"}}}});
    }
    ReplyGroupApplicationViewController& thread = openThread(detail, application(8, kApplicant, 0));
    EXPECT_EQ(thread.threadLines(), (std::vector<std::string>{"阿明:GROUP_JOIN_DEFAULT_TITLE阿明", "阿明:四", "阿明:五"}));
    EXPECT_EQ(thread.rows().back(), ReplyGroupApplicationViewController::kApproveRow);
    EXPECT_EQ(thread.tableViewHeightForRowAtIndexPath(thread.tableView(), NSIndexPath{0, 4}), 4 * 52 + 10);

    server.route("POST", "/group/request/8/comment/", answer(R"({"text":"好"})"));
    thread.replyApplyComment("好");
    ASSERT_TRUE(world.runUntil([&] { return thread.threadLines().size() == 3 && thread.threadLines().back() != "阿明:五"; }));
    EXPECT_EQ(thread.threadLines(),
              (std::vector<std::string>{"阿明:四", "阿明:五", "GROUP_JOIN_APPLICATION_REPLY"}))
        << "the reply's line, the oldest gone";
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body), (nlohmann::json{{"text", "好"}}));

    screens.stack->popViewControllerAnimated(false);
    nlohmann::json mine = application(9, kMe, 0);
    mine["comments"] = nlohmann::json::array();
    ReplyGroupApplicationViewController& own = openThread(mine, application(9, kMe, 0));
    EXPECT_TRUE(own.threadLines().empty());
    EXPECT_NE(own.rows().back(), ReplyGroupApplicationViewController::kApproveRow);
    EXPECT_EQ(own.tableViewHeightForRowAtIndexPath(own.tableView(), NSIndexPath{0, 4}), 62);
}

// A reply that did not go out is said so, and its text waits in the next reply's field.
TEST_F(GroupApplicationsTest, AFailedReplyKeepsItsText) {
    nlohmann::json detail = application(8, kApplicant, 0);
    detail["comments"] = nlohmann::json::array();
    ReplyGroupApplicationViewController& thread = openThread(detail, application(8, kApplicant, 0));
    server.route("POST", "/group/request/8/comment/", answer("null", 500, 500));
    thread.replayApplication();
    UITextField* field = UIAlertView::visibleAlerts().back()->textFieldAtIndex(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholder(), "PUBLIC_ATOM_COMMENT_LIST_REPLYapplicant55");
    field->becomeFirstResponder();
    field->insertText("周六见周六见周六见周六见周六见周六见周六见");
    EXPECT_EQ(UTF16::length(field->text()), ReplyGroupApplicationViewController::kReplyMaxLength);
    pressAlertButton(1);
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"GROUP_REPLY_FAILED"});
    EXPECT_TRUE(thread.threadLines().empty());
    thread.replayApplication();
    EXPECT_EQ(UIAlertView::visibleAlerts().back()->textFieldAtIndex(0)->text(), thread.unsentReply());
    EXPECT_EQ(UTF16::length(thread.unsentReply()), ReplyGroupApplicationViewController::kReplyMaxLength);
}

// Approving in the thread tells the list below, which reloads, and closes the thread.
TEST_F(GroupApplicationsTest, ApprovingInTheThreadReloadsTheList) {
    server.route("GET", "/group/request/", listAnswer(nlohmann::json::array({application(8, kApplicant, 0)})));
    nlohmann::json detail = application(8, kApplicant, 0);
    detail["comments"] = nlohmann::json::array();
    server.route("GET", "/group/request/8/", answer(jsonText(detail)));
    GroupApplyViewController& list = openList();
    list.tableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    settle();
    auto* thread = dynamic_cast<ReplyGroupApplicationViewController*>(top());
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(world.runUntil([&] { return !thread->rows().empty(); }));
    server.route("GET", "/group/request/", listAnswer(nlohmann::json::array({application(8, kApplicant, 1)})));
    server.route("POST", "/group/3001/approve/", answer(R"({"id":901,"status":0,"member":{"id":55}})"));
    thread->approveAction();
    ASSERT_TRUE(world.runUntil([&] { return top() == &list; }));
    ASSERT_TRUE(world.runUntil([&] { return list.applications().front()->status == 1; })) << "reloaded";
}

}  // namespace
}  // namespace quelto
