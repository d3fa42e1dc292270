// The alerts screen's rows and taps by kind, approving an application from the lists by the row
// the person saw, and the conversation about one application.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "activities/ActivityApplyPendingStatusCell.h"
#include "activities/ActivityApplyViewController.h"
#include "activities/ActivityCell.h"
#include "activities/ActivityCheckInDetailViewController.h"
#include "activities/ActivityDetailViewController.h"
#include "activities/ActivityHistoryCell.h"
#include "activities/ActivityHistoryViewController.h"
#include "activities/ActivityRemindViewController.h"
#include "activities/AlertsFixture.h"
#include "activities/ReplyActivityApplyViewController.h"
#include "core/RestRequest.h"
#include "discover/ActivityShowViewController.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageViewController.h"
#include "services/CrashReporter.h"
#include "ui/LoadMoreView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

using testing::AlertsTest;
using testing::FakeResponse;
using Remind = QVActivityRemind;

// Opens the alerts screen on a navigation stack with a fake server behind it. Since screens are
// pushed without animation, top() tells right after a tap which screen it led to.
class ActivityAlertScreensTest : public AlertsTest {
protected:
    // The string table is shared by the whole process, and some tests here switch it to real
    // words. Most comparisons are with keys, so showing keys is restored after each test, also
    // when an ASSERT has ended it early.
    void TearDown() override { LocalizedStringTable::current().setShowsKeys(true); }

    // The alerts screen opened on a first page answered with `alerts`.
    std::shared_ptr<ActivityRemindViewController> openAlerts(const std::vector<nlohmann::json>& alerts) {
        // The route has to be there before the push, because the screen reads its first page as it
        // opens.
        server.route("GET", alertsTarget(), FakeResponse::json(page(alerts)));
        auto screen = std::make_shared<ActivityRemindViewController>();
        screens.stack->pushViewController(screen, false);
        // Waits until the refresh has ended and both the held ids and the table rows number as
        // many as the alerts. It compares counts, so each alert passed in has to end up as an id
        // and a row of its own.
        EXPECT_TRUE(world.runUntil([&] {
            return !screen->pullToRefreshView()->isAnimating() &&
                   heldIDs().size() == alerts.size() && screen->getTableView()->numberOfRowsInSection(0) == alerts.size();
        }));
        return screen;
    }

    // Gives null when the row's cell is of another kind, so asserting a non-null result also
    // checks which cell the table chose.
    template <class Cell>
    static Cell* row(UIViewController& screen, UITableView* table, std::size_t index) {
        (void)screen;
        return dynamic_cast<Cell*>(table->cellForRowAtIndexPath(NSIndexPath{0, index}));
    }

    UIViewController* top() const { return screens.stack->topViewController(); }
};

// One alert with the texts expected of its row. Title and detail are compared whole, so an empty
// string there means that the row shows none.
struct TextCase {
    const char* name;
    nlohmann::json alert;
    std::string title;
    std::string detail;
    std::string highlighted;  // empty: nothing stands out
    std::string reason;       // empty: no reason line
};

// Each kind's title, detail, highlighted part and reason, filled by the string table's formats;
// outside text goes in as a value, never as a format.
TEST_F(ActivityAlertScreensTest, RowTextsFollowTheKindOfAlert) {
    // From here the getters give the table's real words. With keys showing, the formats would not
    // be filled in and there would be nothing to compare.
    LocalizedStringTable::current().setShowsKeys(false);
    const auto with = [](int type, nlohmann::json extra) { return alert(1, type, std::move(extra)); };
    nlohmann::json noActivity = alert(1, 0);
    noActivity.erase("activity");
    nlohmann::json soon = alert(1, 5);
    // 30 minutes and 20 seconds must read as 30 minutes: the rest of a minute is dropped, not
    // rounded up.
    soon["activity"]["start_time"] = wireTime(std::chrono::minutes(30) + std::chrono::seconds(20));
    nlohmann::json started = alert(1, 5);
    // By the same rule 59 seconds are 0 whole minutes, which reads as already started.
    started["activity"]["start_time"] = wireTime(std::chrono::seconds(59));
    const std::string t = "#西湖环湖徒步#";
    // The comment "下雨 %@%d" must come out unchanged; used as a format, its % signs would be taken
    // for arguments. A deletion without a comment keeps its bare reason label, while kinds that
    // have no reason give none. An untitled round drops the # marks along with the title.
    const std::vector<TextCase> cases = {
        {"joined", alert(1, 0), "陈杰", "加入了活动" + t, t, ""},
        {"invited", alert(1, 1), "陈杰", "邀请你参加活动" + t, t, ""},
        {"removed", alert(1, 2), "陈杰", "将你移出了活动" + t, t, ""},
        {"quit", alert(1, 3), "陈杰", "退出了活动" + t, t, ""},
        {"deleted", with(4, {{"comment", "下雨 %@%d"}}), "陈杰", "删除了活动" + t, t, "理由：下雨 %@%d"},
        {"deleted, no reason", alert(1, 4), "陈杰", "删除了活动" + t, t, "理由："},
        {"starts in 30 minutes", soon, "活动提醒", "活动" + t + "将在30 分钟后开始", t, ""},
        {"starts within a minute", started, "活动提醒", "活动" + t + "已经开始", t, ""},
        {"changed", alert(1, 6), "活动提醒", "你参加的活动有更新，请留意最新信息", "", ""},
        {"cancelled", with(7, {{"comment", "改期"}}), "陈杰", "取消了活动" + t, t, "理由：改期"},
        {"join code", with(8, {{"join_code", 3826}}), "西湖环湖徒步", "报名成功，你的参与码是[3826]", "[3826]", ""},
        {"notice", alert(1, 9), "活动提醒", "活动" + t + "发布了新公告", t, ""},
        {"round began", with(11, {{"sign", {{"reason", "集合"}}}}), "西湖环湖徒步", "#集合# 签到开始了", "#集合#", ""},
        {"untitled round ended", with(12, {{"sign", {{"reason", ""}}}}), "西湖环湖徒步", "签到已结束", "", ""},
        {"an unknown kind", alert(1, 99), "当前版本不支持此消息，请升级到最新版本", "", "", ""},
        {"a vanished activity", noActivity, "陈杰", "该活动已不存在", "", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The text getters are static and take the parsed alert, so no cell or table is needed
        // here.
        const auto shown = remind(c.alert);
        EXPECT_EQ(ActivityCell::getCellTitle(*shown), c.title);
        const NSAttributedString detail = ActivityCell::getCellDetail(*shown);
        EXPECT_EQ(detail.string(), c.detail);
        std::string standsOut;
        // The highlighted part is the run in this one colour. Ranges count UTF-16 units while the
        // string is UTF-8, hence the special substring: in "加入了活动#西湖环湖徒步#" the run begins at unit
        // 5 but at byte 15.
        for (const auto& [range, attributes] : detail.runs()) {
            if (attributes.foregroundColor == UIColor::fromRGB(87, 109, 130)) {
                standsOut = UTF16::substring(detail.string(), range);
            }
        }
        EXPECT_EQ(standsOut, c.highlighted);
        // A missing reason and an empty one are treated alike here; the table writes both as "".
        EXPECT_EQ(ActivityCell::getCellReason(*shown).value_or(""), c.reason);
    }
}

// Applications stand in rows of their own cell's height, whatever their texts, in Chinese as
// a person reads them: the layout fills its row, the separator on its foot, and the first text
// stands off the row's top as the other alerts' rows do.
TEST_F(ActivityAlertScreensTest, ApplicationRowsAreEvenAndFilledByTheirLayout) {
    LocalizedStringTable::current().setShowsKeys(false);
    nlohmann::json longer = application(3);
    // Long enough to need more than one line at a phone's width, so a row that grew with its text
    // would show up in the height check.
    longer["comments"]["comment"] = "想带一个朋友一起参加，可以吗？我们都是第一次来，什么都不会";
    // Row 1 is an alert of another kind put between the applications, which is why the loop below
    // takes rows 0, 2 and 3.
    auto screen = openAlerts({application(1), alert(2, 0), longer, application(4, 2, kMe, kFriend)});
    UITableView* table = screen->getTableView();
    // The labels' frames are measured below, so the layout has to have run first.
    table->layoutIfNeeded();
    for (const std::size_t index : {0u, 2u, 3u}) {
        SCOPED_TRACE(index);
        const CGRect place = table->rectForRowAtIndexPath(NSIndexPath{0, index});
        // The height comes from the cell's own static function, so it cannot depend on an
        // application's text.
        EXPECT_EQ(place.size.height, ActivityApplyCell::rowHeight(true));
        auto* cell = row<ActivityApplyPendingStatusCell>(*screen, table, index);
        ASSERT_NE(cell, nullptr);
        // The labels may sit inside other views, so their bounds are converted to the cell's
        // coordinates before they are compared with the row.
        const CGRect name = cell->nicknameLable()->convertRectToView(cell->nicknameLable()->bounds(), cell);
        EXPECT_GE(name.origin.y, 6);
        const CGRect reason = cell->reasonLable()->convertRectToView(cell->reasonLable()->bounds(), cell);
        EXPECT_LE(CGRectGetMaxY(reason), place.size.height);
        // With the check before it, the foot of the last text must lie within the row's last 6
        // points: for a height H, between H - 6 and H.
        EXPECT_GE(CGRectGetMaxY(reason), place.size.height - 6);
    }
}

// One alert and the test its tap must pass. A predicate is stored because each case expects a
// different screen type, which a plain field could not hold.
struct TapCase {
    const char* name;
    nlohmann::json alert;
    std::function<bool(UIViewController*)> opened;
};

// A row opens what its alert is about; a vanished activity only says so.
TEST_F(ActivityAlertScreensTest, RowTapsLeadByTheKindOfAlert) {
    // Makes a predicate from a pointer type. The null pointer passed in is never followed;
    // decltype reads its type, and dynamic_cast then asks whether the top screen is of it.
    const auto is = [](auto* sample) {
        return [](UIViewController* screen) { return dynamic_cast<decltype(sample)>(screen) != nullptr; };
    };
    // Kept out of `cases` because its tap opens no screen.
    nlohmann::json noActivity = alert(6, 0);
    noActivity.erase("activity");
    nlohmann::json roundBegan = alert(7, 11);
    roundBegan["sign"] = {{"id", 77}, {"reason", "集合"}};
    const std::vector<TapCase> cases = {
        {"joined", alert(1, 0), is(static_cast<ActivityDetailViewController*>(nullptr))},
        {"an unknown kind", alert(2, 99), is(static_cast<ActivityDetailViewController*>(nullptr))},
        {"a notice", alert(3, 9), is(static_cast<ActivityShowViewController*>(nullptr))},
        {"a waiting application", application(4, 2), is(static_cast<ReplyActivityApplyViewController*>(nullptr))},
        {"an approved application", application(5, 0), is(static_cast<ActivityDetailViewController*>(nullptr))},
        {"a check-in round began", roundBegan, is(static_cast<ActivityCheckInDetailViewController*>(nullptr))},
    };
    // Filled in the order of `cases`, so that a row's index is also the index of its case. The
    // vanished activity goes in last and gets the index cases.size(), which is 6.
    std::vector<nlohmann::json> alerts;
    for (const TapCase& c : cases) {
        alerts.push_back(c.alert);
    }
    alerts.push_back(noActivity);
    // The activity's own record, for the screens that read it when they open; it has to be in
    // place before the first tap.
    server.route("GET", "/publish/" + std::to_string(kActivityID) + "/", FakeResponse::json(envelope(200, activity(kFriend))));
    auto screen = openAlerts(alerts);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        screen->tableViewDidSelectRowAtIndexPath(screen->getTableView(), NSIndexPath{0, index});
        EXPECT_TRUE(cases[index].opened(top()));
        // Back to the list after each tap, so that the next check of top() speaks of that tap
        // alone.
        screens.stack->popToViewController(screen.get(), false);
        world.loop().pump();
    }
    screen->tableViewDidSelectRowAtIndexPath(screen->getTableView(), NSIndexPath{0, cases.size()});
    EXPECT_EQ(top(), screen.get());
    // The whole list of toasts is compared, which also shows that none of the taps before it gave
    // one.
    EXPECT_EQ(toasts(), std::vector<std::string>{"ACTIVITY_ALERT_NOT_EXIST"});
}

// The list was read again under the rows: the approve button of the row the person saw
// approves that application, not the one now at its index; one no longer pending is not sent.
TEST_F(ActivityAlertScreensTest, ApprovingFromTheAlertsApprovesTheApplicationTheRowShowed) {
    // The ids are larger than 4,294,967,295, so they do not fit in 32 bits. Cut to 32 bits,
    // 5000000101 would become 705032805 and the request would go to another path.
    auto screen = openAlerts({application(5'000'000'101), application(5'000'000'102)});
    // The cell is fetched before the list changes, and it keeps the application it was given then.
    auto* first = row<ActivityApplyPendingStatusCell>(*screen, screen->getTableView(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->statusBtn()->titleForState(UIControlStateNormal), "ACTIVITY_STATUS_PENDING");

    // A newer application tops the list now; the row on screen still shows the first.
    QVActivityRemindManager::sharedInstance().addRemindAtoms(
        {remind(application(5'000'000'103)), remind(application(5'000'000'101)), remind(application(5'000'000'102))},
        true);
    // The held list is now 103, 101, 102. Looking up index 0 would approve 103, so the request has
    // to name the application that the cell holds.
    server.route("PUT", "/activity/alert/5000000101/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    // The read that follows the approval finds 101 alone, no longer pending. That is why the wait
    // below looks for a single held id, and why 102 counts as gone afterwards.
    server.route("GET", alertsTarget(), FakeResponse::json(page({application(5'000'000'101, 0)})));
    first->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(world.runUntil([&] { return !requestsTo("PUT", "/activity/alert/5000000101/").empty(); }));
    EXPECT_TRUE(requestsTo("PUT", "/activity/alert/5000000103/").empty());
    // The approval reads the list again, which shows the new state.
    ASSERT_TRUE(world.runUntil([&] { return heldIDs().size() == 1 && !screen->pullToRefreshView()->isAnimating(); }));

    // The row still shows 102, which is gone from the list now: nothing is sent.
    ActivityApplyPendingStatusCell stale;
    // A cell made by hand stands in for a row the table has not drawn again. It gets its width
    // before its application, so that there is a width to lay out in.
    stale.setTableViewWidth(375);
    std::shared_ptr<QVActivityRemind> gone = remind(application(5'000'000'102));
    // The handle passes on the application shown, not an index. This is what lets the screen look
    // it up in the list as it is now.
    stale.setApproveHandle([&](const std::shared_ptr<QVActivityRemind>& shown) { screen->approveAction(shown); });
    stale.setApplication(gone, true);
    const std::size_t sent = server.requestCount();
    stale.statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    world.loop().pump();
    // The total is compared rather than the PUTs alone: a refused approval must not start another
    // read either.
    EXPECT_EQ(server.requestCount(), sent);
    EXPECT_EQ(toasts().back(), "ACTIVITY_APPROVE_FAILED");
}

// Approved in its conversation, an application's row shows it at once, before the list read
// again has come, and offers no second approval; the list is read again.
TEST_F(ActivityAlertScreensTest, ApprovingInTheConversationBringsTheAlertsRowUpToDate) {
    auto screen = openAlerts({application(5'000'000'111)});
    // The conversation asks for the replies when it opens; an empty list is enough here.
    server.route("GET", "/activity/check/5000000111/reply/",
                 FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
    FakeResponse readAgain = FakeResponse::json(page({application(5'000'000'111, 0)}));
    // A held answer is kept back until release(). The checks in between therefore see what the
    // approval itself did to the row, not what the new list brought.
    readAgain.held = true;
    server.route("GET", alertsTarget(), readAgain);
    server.route("PUT", "/activity/alert/5000000111/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    screen->tableViewDidSelectRowAtIndexPath(screen->getTableView(), NSIndexPath{0, 0});
    auto* conversation = dynamic_cast<ReplyActivityApplyViewController*>(top());
    ASSERT_NE(conversation, nullptr);
    // Taken just before the approval, so that a higher count later can be told from the reads made
    // while opening.
    const std::size_t readsBefore = requestsTo("GET", "/activity/alert/").size();
    conversation->approveAction();
    ASSERT_TRUE(world.runUntil([&] { return top() == screen.get(); }));

    // The cell is asked for again, as the one from before the approval may not be the one now
    // shown.
    auto* shown = row<ActivityApplyPendingStatusCell>(*screen, screen->getTableView(), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->statusBtn()->titleForState(UIControlStateNormal), "ACTIVITY_STATUS_ADDED");
    shown->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    world.loop().pump();
    // The one PUT is the conversation's. The tap on the row's button, which already reads as
    // added, must not have sent a second.
    EXPECT_EQ(requestsTo("PUT", "/activity/alert/5000000111/").size(), 1u) << "approved once";
    ASSERT_TRUE(world.runUntil([&] { return requestsTo("GET", "/activity/alert/").size() > readsBefore; }))
        << "the list is read again";
    // Lets the list's answer through. The row must say the same after it as before, so the early
    // change and the server's state agree.
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return !screen->pullToRefreshView()->isAnimating(); }));
    EXPECT_EQ(row<ActivityApplyPendingStatusCell>(*screen, screen->getTableView(), 0)
                  ->statusBtn()
                  ->titleForState(UIControlStateNormal),
              "ACTIVITY_STATUS_ADDED");
}

// The pending applications of one activity: the same rule on the page's own list.
TEST_F(ActivityAlertScreensTest, ApprovingFromThePendingListApprovesTheApplicationTheRowShowed) {
    const std::string listPath = "/activity/" + std::to_string(kActivityID) + "/apply/check/";
    // Builds the server's answer around the applications, with a count that always matches them.
    const auto list = [](const std::vector<nlohmann::json>& applications) {
        return nlohmann::json{{"meta", {{"code", 200}}}, {"count", applications.size()}, {"data", applications}}.dump();
    };
    server.route("GET", listPath, FakeResponse::json(list({application(5'000'000'201), application(5'000'000'202)})));
    // Opens the page through its own static function, so top() has to be cast to get at its table.
    ActivityApplyViewController::push(screens.stack.get(), post(activity()));
    auto* page = dynamic_cast<ActivityApplyViewController*>(top());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(world.runUntil(
        [&] { return page->getTableView()->numberOfRowsInSection(0) == 2 && !page->pullToRefreshView()->isAnimating(); }));
    // Held across the refresh below. The cell keeps showing 201 while the page's list moves on.
    auto* first = row<ActivityApplyPendingStatusCell>(*page, page->getTableView(), 0);
    ASSERT_NE(first, nullptr);

    // Read again under the row: another application now stands at its index.
    server.route("GET", listPath,
                 FakeResponse::json(list({application(5'000'000'203), application(5'000'000'201), application(5'000'000'202)})));
    // After the refresh the list is 203, 201, 202, so index 0 belongs to 203 when the old cell's
    // button is pressed.
    page->pullToRefreshView()->triggerRefresh();
    ASSERT_TRUE(world.runUntil(
        [&] { return page->getTableView()->numberOfRowsInSection(0) == 3 && !page->pullToRefreshView()->isAnimating(); }));
    server.route("PUT", "/activity/alert/5000000201/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    first->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(world.runUntil([&] { return !requestsTo("PUT", "/activity/alert/5000000201/").empty(); }));
    // Approving by index would have sent this one.
    EXPECT_TRUE(requestsTo("PUT", "/activity/alert/5000000203/").empty());
}

// The pending list and a conversation are asked for whole: an answer past what such a list may
// hold fails unread, and the screen says the list could not be read.
TEST_F(ActivityAlertScreensTest, ThePendingListAndTheRepliesFailUnreadPastTheirBound) {
    // Counts this toast among those shown so far. The count runs on over both screens, so 1 is
    // expected after the first and 2 after the second.
    const auto unreadWords = [&] {
        const std::vector<std::string> shown = toasts();
        return std::count(shown.begin(), shown.end(), "RECOMMAND_OFFICE_ACCOUNT_REFRESH_FAIL");
    };
    // The body goes past the limit but still carries a real entry. If the bound were ignored, that
    // entry would appear as a row or a chat line.
    const auto oversized = [](const nlohmann::json& data) {
        return FakeResponse::oversizedJson(data.dump(), RestRequest::kMaxAnswerBytes);
    };
    const std::string listPath = "/activity/" + std::to_string(kActivityID) + "/apply/check/";
    server.route("GET", listPath, oversized(nlohmann::json::array({application(5'000'000'201)})));
    ActivityApplyViewController::push(screens.stack.get(), post(activity()));
    auto* list = dynamic_cast<ActivityApplyViewController*>(top());
    ASSERT_NE(list, nullptr);
    // The animation alone is not enough, since it may not have begun yet; the request must have
    // been made as well.
    ASSERT_TRUE(world.runUntil(
        [&] { return !requestsTo("GET", listPath).empty() && !list->pullToRefreshView()->isAnimating(); }));
    EXPECT_EQ(list->getTableView()->numberOfRowsInSection(0), 0u);
    EXPECT_EQ(unreadWords(), 1);
    EXPECT_TRUE(world.logContains("REST GET " + listPath + " failed: too large"));

    const std::string repliesPath = "/activity/check/5000000301/reply/";
    const nlohmann::json reply = {{"author", person(kApplicant, "王芳")}, {"comment", "第1条"}};
    server.route("GET", repliesPath, oversized(nlohmann::json::array({reply})));
    auto page = std::make_shared<ReplyActivityApplyViewController>();
    page->setApplication(remind(application(5'000'000'301)));
    screens.stack->pushViewController(page, false);
    // The end of the failed read is found in the recent log lines, by the path of the replies.
    const auto failed = [&] {
        const auto lines = CrashReporter::sharedInstance().recentLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(repliesPath + " failed") != std::string::npos; });
    };
    // Either outcome ends the wait. An answer wrongly accepted would fill profileArray and then
    // fail the checks below, instead of running the wait to its limit.
    ASSERT_TRUE(world.runUntil([&] { return failed() || !page->profileArray().empty(); }));
    world.loop().pump();
    EXPECT_TRUE(page->chatLineArray().empty());
    EXPECT_EQ(unreadWords(), 2);
}

// The last three replies show; a reply adds the user's line and drops the oldest; the author
// approves, the opener hears it once and the page closes.
TEST_F(ActivityAlertScreensTest, TheConversationShowsTheLastRepliesAndApprovalReturnsToTheOpener) {
    // The local name hides the fixture's function from its own declaration on, hence the qualified
    // call.
    const auto application = remind(AlertsTest::application(5'000'000'301));
    nlohmann::json replies = nlohmann::json::array();
    // Four replies for a page that shows three, so the first must be missing from the lines below.
    for (int n = 1; n <= 4; ++n) {
        replies.push_back({{"author", person(kApplicant, "王芳")}, {"comment", "第" + std::to_string(n) + "条"}});
    }
    server.route("GET", "/activity/check/5000000301/reply/",
                 FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", replies}}.dump()));
    // A screen and a delegate in one, so the same object can be found on top again and asked how
    // often it was told.
    struct Opener : UIViewController, ArrpoveResultDelegate {
        int approvals = 0;
        void approveSuccess() override { ++approvals; }
    };
    auto opener = std::make_shared<Opener>();
    screens.stack->pushViewController(opener, false);
    auto page = std::make_shared<ReplyActivityApplyViewController>();
    page->setApplication(application);
    page->setApproveResultDelegate(opener);
    screens.stack->pushViewController(page, false);
    // profileArray stays empty until the replies have been read, so it marks the end of the
    // loading.
    ASSERT_TRUE(world.runUntil([&] { return !page->profileArray().empty(); }));
    EXPECT_EQ(page->chatLineArray(), (std::vector<std::string>{"王芳:第2条", "王芳:第3条", "王芳:第4条"}));
    EXPECT_EQ(page->profileArray(), (std::vector<std::int32_t>{3, 2, 3, 4, 1, 0})) << "the author approves here";

    server.route("POST", "/activity/check/5000000301/reply/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    page->replyApplyComment("周六见");
    // There are three lines before and after the reply, so the size cannot show the change. The
    // first line moving from "第2条" to "第3条" does.
    ASSERT_TRUE(world.runUntil([&] { return page->chatLineArray().size() == 3 && page->chatLineArray()[0] == "王芳:第3条"; }));
    // The string table shows keys in this test, so the user's own line appears as its format's key
    // and not with the words typed.
    EXPECT_EQ(page->chatLineArray().back(), "GROUP_JOIN_APPLICATION_REPLY");

    server.route("PUT", "/activity/alert/5000000301/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    page->approveAction();
    // The page closes itself after the approval, which uncovers the opener; nothing here pops it.
    ASSERT_TRUE(world.runUntil([&] { return top() == opener.get(); }));
    EXPECT_EQ(opener->approvals, 1);
}

// The history: a post that comes again (same id, or same uuid) updates its row in place, the
// state word follows `status` alone, and an untitled activity has no title band.
TEST_F(ActivityAlertScreensTest, TheHistoryMergesRepeatsAndNamesEachState) {
    // A post with its id and uuid chosen by the test, so that a repeat can match by the one and
    // differ in the other.
    const auto historyPost = [](std::int64_t id, int status, const std::string& title, const std::string& uuid) {
        nlohmann::json made = activity(kMe, status, title);
        made["id"] = id;
        made["uuid"] = uuid;
        made["start_time"] = wireTime(-std::chrono::hours(2));  // started, whatever the state says
        return made;
    };
    // The link to the next page is a full address on the fake server, while its route below is
    // given by path and query.
    const std::string next = server.baseURL() + "/activity/user/?page_size=8&page=2";
    // Leaves `next` out when `more` is empty, and that is how the last page is told from the
    // others.
    const auto listPage = [](const std::vector<nlohmann::json>& posts, const std::string& more) {
        nlohmann::json paging = {{"total_page", 2}};
        if (!more.empty()) {
            paging["next"] = more;
        }
        return nlohmann::json{{"meta", {{"code", 200}}}, {"count", 7}, {"page", paging}, {"data", posts}}.dump();
    };
    server.route("GET", "/activity/user/?page_size=8",
                 FakeResponse::json(listPage({historyPost(5'000'000'401, 0, "夜跑", "u1"), historyPost(5'000'000'402, 2, "", "u2"),
                                              historyPost(5'000'000'403, 3, "c", "u3"), historyPost(5'000'000'404, 4, "d", "u4"),
                                              historyPost(5'000'000'405, 5, "e", "u5")},
                                             next)));
    // The first post repeats an id, the second repeats the uuid "u2" under the new id 7, and the
    // third is new. Together that makes 5 + 3 - 2 = 6 rows.
    server.route("GET", "/activity/user/?page_size=8&page=2",
                 FakeResponse::json(listPage({historyPost(5'000'000'401, 1, "夜跑（改期）", "u1"),
                                              historyPost(7, 4, "同一个", "u2"), historyPost(5'000'000'406, 0, "f", "u6")},
                                             "")));
    auto history = std::make_shared<ActivityHistoryViewController>();
    screens.stack->pushViewController(history, false);
    UITableView* table = nullptr;
    // The table is fetched inside the wait and checked for null, so the wait can begin before the
    // screen has one.
    ASSERT_TRUE(world.runUntil([&] {
        table = history->getTableView();
        return table && table->numberOfRowsInSection(0) == 5 && !history->pullToRefreshView()->isAnimating();
    }));
    // In row order these answer the states 0, 2, 3, 4 and 5. Every post started two hours ago, yet
    // state 0 still reads as not started, and state 5 has no word at all.
    const std::vector<std::string> words = {"MY_ACTIVITY_STATE_NO_START", "MY_ACTIVITY_STATE_STARTED",
                                            "MY_ACTIVITY_STATE_CANCEL", "MY_ACTIVITY_STATE_END", ""};
    for (std::size_t index = 0; index < words.size(); ++index) {
        auto* cell = dynamic_cast<ActivityHistoryCell*>(table->cellForRowAtIndexPath(NSIndexPath{0, index}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->activityStateLable()->text(), words[index]) << index;
    }
    auto* untitled = dynamic_cast<ActivityHistoryCell*>(table->cellForRowAtIndexPath(NSIndexPath{0, 1}));
    // The second post's title is empty, so its band must take up no height.
    EXPECT_EQ(untitled->titleLable()->frame().size.height, 0);
    EXPECT_EQ(untitled->activityStartTimeLable()->frame().origin.y, 60);

    // The first page named a next one, so there is more to load; after the second page the view
    // must be disabled.
    EXPECT_TRUE(history->loadMoreView()->isEnabled());
    history->sendGetNextPageDataCommand();
    ASSERT_TRUE(world.runUntil([&] { return table->numberOfRowsInSection(0) == 6; }));
    EXPECT_FALSE(history->loadMoreView()->isEnabled()) << "the last page";
    // The cells are asked for again after the merge. The repeat changed its title but kept its
    // place at the top.
    auto* first = dynamic_cast<ActivityHistoryCell*>(table->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    EXPECT_EQ(first->titleLable()->text(), "夜跑（改期）");
    // The row keeps its place although its id has changed to 7, which shows that a uuid alone is
    // enough to match.
    auto* second = dynamic_cast<ActivityHistoryCell*>(table->cellForRowAtIndexPath(NSIndexPath{0, 1}));
    EXPECT_EQ(second->titleLable()->text(), "同一个") << "matched by uuid";
}

}  // namespace
}  // namespace quelto
