// The activity alerts as the manager keeps them: the answers' models, the merge rules of the
// pages, how an application shows to the signed-in user, the unread flag, the approval and the
// replies, and what a logout leaves.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "activities/AlertsFixture.h"
#include "activities/QVActivityApplyComment.h"
#include "activities/QVActivityPushRemind.h"
#include "core/GlobalData.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "services/Reachability.h"

namespace quelto {
namespace {

using testing::AlertsTest;
using testing::FakeResponse;
using Remind = QVActivityRemind;

class ActivityAlertsManagerTest : public AlertsTest {
protected:
    QVActivityRemindManager& manager = QVActivityRemindManager::sharedInstance();

    std::optional<std::string> storedFlag() const {
        return QVDBManager::sharedInstance().dbStore()->getStringById("SET_KEY_UNREAD_REMIND_COUNT",
                                                                      QVDBManager::kSettingTable);
    }
};

TEST_F(ActivityAlertsManagerTest, TheModelsReadAsTheServiceSendsThem) {
    // A list answer needs its data; an empty one is a page all the same.
    EXPECT_FALSE(fromJsonText<QVActivityRemindListResponse>(R"({"meta": {"code": 200}, "count": 0})"));
    const auto empty = fromJsonText<QVActivityRemindListResponse>(R"({"meta": {"code": 200}, "data": []})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->data.empty());

    // An alert of a vanished activity, with an id past 2^32, and the one reply record.
    const auto vanished = remind({{"id", 5'000'000'123}, {"type", 4}, {"comments", {{"comment", "好"}}}});
    EXPECT_EQ(vanished->id, 5'000'000'123);
    EXPECT_FALSE(vanished->activity);
    EXPECT_EQ(vanished->comments->comment, "好");

    // The push data: what the client never reads does not fail the event.
    const auto pushed = fromJson<QVActivityPushRemind>(
        nlohmann::json{{"activity", activity()}, {"delay", "soon"}, {"joined_code", nullptr}});
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->activity->id, kActivityID);

    const std::vector<std::pair<std::int32_t, std::optional<std::string>>> texts = {
        {-1, std::nullopt},           {0, "ACTIVITY_STATUS_ADDED"},    {1, "ACTIVITY_STATUS_PENDING"},
        {2, "ACTIVITY_STATUS_APPLYING"}, {3, "ACTIVITY_STATUS_NOT_APPROVED"}, {4, "ACTIVITY_STATUS_APPROVED"},
        {5, std::nullopt},
    };
    for (const auto& [state, text] : texts) {
        EXPECT_EQ(Remind::getStatusString(state), text) << state;
    }
}

struct MergeCase {
    const char* name;
    std::vector<std::pair<std::int64_t, const char*>> held;
    std::vector<std::pair<std::int64_t, const char*>> page;
    bool isNew;
    std::vector<std::pair<std::int64_t, const char*>> expected;
};

// A first page keeps the later of two alerts with one id in the page's order; a next page adds
// only the alerts not held, after them.
TEST_F(ActivityAlertsManagerTest, PagesMergeByTheirRules) {
    const auto alerts = [](const std::vector<std::pair<std::int64_t, const char*>>& entries) {
        QVActivityRemindManager::Reminds made;
        for (const auto& [id, mark] : entries) {
            made.push_back(remind(alert(id, 0, {{"comment", mark}})));
        }
        return made;
    };
    const std::vector<MergeCase> cases = {
        {"a first page replaces the list", {{1, "a"}, {2, "a"}}, {{3, "b"}, {1, "b"}}, true, {{3, "b"}, {1, "b"}}},
        {"a first page with one id twice", {}, {{1, "a"}, {2, "a"}, {1, "b"}}, true, {{2, "a"}, {1, "b"}}},
        {"a next page repeating the last", {{1, "a"}, {2, "a"}}, {{2, "b"}, {3, "b"}, {3, "c"}}, false,
         {{1, "a"}, {2, "a"}, {3, "b"}}},
        {"an empty first page", {{1, "a"}}, {}, true, {}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        manager.addRemindAtoms(alerts(c.held), true);
        std::vector<std::int64_t> counts;
        auto token = manager.atomsCount.observe([&](const std::int64_t& count) { counts.push_back(count); });
        manager.addRemindAtoms(alerts(c.page), c.isNew);
        std::vector<std::pair<std::int64_t, std::string>> shown;
        for (const auto& held : manager.remindsArray()) {
            shown.emplace_back(held->id, held->comment.value_or(""));
        }
        EXPECT_EQ(shown, (std::vector<std::pair<std::int64_t, std::string>>(c.expected.begin(), c.expected.end())));
        // Told once per merge, also when the count stays.
        EXPECT_EQ(counts, std::vector<std::int64_t>{static_cast<std::int64_t>(c.expected.size())});
    }
}

// The list keeps 1,000 alerts: a first page beyond them keeps its first 1,000, a next page
// fills the list up to them, and a page after that adds nothing.
TEST_F(ActivityAlertsManagerTest, TheListKeepsAThousandAlerts) {
    const auto alerts = [](std::int64_t first, std::int64_t count) {
        QVActivityRemindManager::Reminds made;
        for (std::int64_t id = first; id < first + count; ++id) {
            made.push_back(std::make_shared<Remind>());
            made.back()->id = id;
        }
        return made;
    };
    constexpr auto kMax = static_cast<std::int64_t>(QVActivityRemindManager::kMaxReminds);
    const auto ends = [&] {
        const auto held = manager.remindsArray();
        return std::tuple(static_cast<std::int64_t>(held.size()), held.front()->id, held.back()->id, manager.atomsCount.get());
    };
    manager.addRemindAtoms(alerts(1, kMax + 200), true);
    EXPECT_EQ(ends(), std::tuple(kMax, 1, kMax, kMax));
    manager.addRemindAtoms(alerts(1, kMax - 10), true);
    manager.addRemindAtoms(alerts(5001, 20), false);
    EXPECT_EQ(ends(), std::tuple(kMax, 1, 5010, kMax));
    manager.addRemindAtoms(alerts(6001, QVActivityRemindManager::kPageSize), false);
    EXPECT_EQ(ends(), std::tuple(kMax, 1, 5010, kMax));
}

struct StatusCase {
    const char* name;
    std::int64_t owner;
    std::int64_t sender;
    std::optional<int> wire;
    int activityStatus;
    std::int32_t state;
};

TEST_F(ActivityAlertsManagerTest, AnApplicationShowsToTheViewerByTheMatrix) {
    using testing::PostDetailTest;
    const std::vector<StatusCase> cases = {
        {"author, approved", kMe, kApplicant, 0, 0, Remind::kStateAdded},
        {"author, refused", kMe, kApplicant, 1, 0, Remind::kStateNotApproved},
        {"author, waiting", kMe, kApplicant, 2, 0, Remind::kStatePending},
        {"author, refused again", kMe, kApplicant, 3, 0, Remind::kStateNotApproved},
        {"author, unknown state", kMe, kApplicant, 7, 0, Remind::kStateNotApproved},
        {"author, no state", kMe, kApplicant, std::nullopt, 0, Remind::kStateAdded},
        {"author, waiting, cancelled", kMe, kApplicant, 2, 3, Remind::kStateNotApproved},
        {"applicant, approved", kFriend, kMe, 0, 0, Remind::kStateApproved},
        {"applicant, waiting", kFriend, kMe, 2, 0, Remind::kStateApplying},
        {"applicant, no state", kFriend, kMe, std::nullopt, 0, Remind::kStateApproved},
        {"applicant, enrolment closed", kFriend, kMe, 2, 1, Remind::kStateNotApproved},
        {"both: the author's view", kMe, kMe, 2, 0, Remind::kStatePending},
        {"neither", kFriend, kStranger, 2, 0, Remind::kStateNotApproved},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto json = application(1, 0, c.owner, c.sender);
        json["activity"]["status"] = c.activityStatus;
        c.wire ? void(json["apply_status"] = *c.wire) : void(json.erase("apply_status"));
        EXPECT_EQ(manager.getActivityApplyStatus(*remind(json)), c.state);
    }
}

// The first page lowers the flag and stores it, also after a push came while it loaded; a
// failure leaves the list and the flag.
TEST_F(ActivityAlertsManagerTest, TheFirstPageLowersTheFlagAFailureLeavesIt) {
    ASSERT_TRUE(loadFirstPage(page({alert(1, 0), alert(2, 1)})));
    manager.increaseUnReadAtoms();
    EXPECT_EQ(storedFlag(), "1");

    server.route("GET", alertsTarget(), FakeResponse::json(R"({"meta": {"code": 500}, "data": []})"));
    EXPECT_FALSE(load([&](auto done) { manager.getReminds(done); }));
    server.route("GET", alertsTarget(), FakeResponse::json(R"({"meta": {"code": 200}})"));
    EXPECT_FALSE(load([&](auto done) { manager.getReminds(done); })) << "no data";
    EXPECT_EQ(heldIDs(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(manager.unReadAtomsCount.get(), 1);

    FakeResponse held = FakeResponse::json(page({alert(3, 0)}));
    held.held = true;
    server.route("GET", alertsTarget(), held);
    std::optional<bool> result;
    const std::size_t sent = server.requestCount();
    manager.getReminds([&](bool success) { result = success; });
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == sent + 1; }));
    manager.increaseUnReadAtoms();  // a push while the page loads
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(heldIDs(), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(manager.unReadAtomsCount.get(), 0);
    EXPECT_EQ(storedFlag(), "0");
}

// Next pages follow `next` while it is on the API's own origin; elsewhere the list ends and
// nothing is sent.
TEST_F(ActivityAlertsManagerTest, NextPagesFollowTheAPIOriginOnly) {
    ASSERT_TRUE(loadFirstPage(page({alert(1, 0)}, nextTarget())));
    EXPECT_EQ(manager.getNextPageURL(), nextTarget());
    server.route("GET", "/activity/alert/?page_size=16&page=2",
                 FakeResponse::json(page({alert(1, 0), alert(2, 0)}, "https://elsewhere.example/activity/alert/?page=3")));
    ASSERT_TRUE(load([&](auto done) { manager.getNextPageReminds(done); }));
    EXPECT_EQ(heldIDs(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_FALSE(manager.getNextPageURL());
    const std::size_t sent = server.requestCount();
    EXPECT_FALSE(load([&](auto done) { manager.getNextPageReminds(done); }));
    EXPECT_EQ(server.requestCount(), sent);

    // The next user starts at their own first page.
    ASSERT_TRUE(loadFirstPage(page({alert(1, 0)}, nextTarget())));
    manager.clean();
    EXPECT_FALSE(manager.getNextPageURL());
}

// The approval and the reply name the application by its whole id; without a network nothing
// is sent and the answer is false at once.
TEST_F(ActivityAlertsManagerTest, ApprovalsAndRepliesGoToTheApplicationByItsID) {
    const auto applied = remind(application(5'000'000'321));
    server.route("PUT", "/activity/alert/5000000321/", FakeResponse::json(R"({"meta": {"code": 200}, "data": "ok"})"));
    server.route("POST", "/activity/check/5000000321/reply/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    EXPECT_TRUE(load([&](auto done) { manager.requestApproveActivityApply(applied, done); }));
    EXPECT_TRUE(load([&](auto done) { manager.requestCommentActivityApprove(applied, "", done); }));
    EXPECT_TRUE(load([&](auto done) { manager.requestCommentActivityApprove(applied, "周六见 %s%d", done); }));
    const auto replies = requestsTo("POST", "/activity/check/5000000321/reply/");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(replies[0].body), (nlohmann::json{{"comment", ""}}));
    EXPECT_EQ(nlohmann::json::parse(replies[1].body), (nlohmann::json{{"comment", "周六见 %s%d"}}));
    EXPECT_EQ(requestsTo("PUT", "/activity/alert/5000000321/").size(), 1u);

    server.route("PUT", "/activity/alert/5000000321/", FakeResponse::json(R"({"meta": {"code": 2010001}})"));
    EXPECT_FALSE(load([&](auto done) { manager.requestApproveActivityApply(applied, done); }));

    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    const std::size_t sent = server.requestCount();
    std::optional<bool> offline;
    manager.requestApproveActivityApply(applied, [&](bool success) { offline = success; });
    EXPECT_EQ(offline, false) << "answered at once";
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    EXPECT_EQ(server.requestCount(), sent);
}

// A logout ends the sign-in before the clean: a page answered after it touches nothing of the
// next user, and the stored flag outlives the clean (the database was released first).
TEST_F(ActivityAlertsManagerTest, APageAnsweredAfterALogoutIsDropped) {
    manager.increaseUnReadAtoms();
    FakeResponse held = FakeResponse::json(page({alert(1, 0)}));
    held.held = true;
    server.route("GET", alertsTarget(), held);
    std::vector<bool> heard;
    manager.getReminds([&](bool success) { heard.push_back(success); });
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));

    GlobalData::sharedInstance().logined.set(false);
    QVDBManager::sharedInstance().releaseCurrentUserDB();
    manager.clean();
    testing::signInWithDatabase(kMe);
    EXPECT_EQ(manager.unReadAtomsCount.get(), 1) << "restored from the stored flag";

    server.release();
    ASSERT_TRUE(world.runUntil([&] { return world.logContains("answered after the sign-in it was made in ended"); }));
    world.loop().pump();
    EXPECT_EQ(heard, std::vector<bool>{false}) << "its caller heard the end of its sign-in, once";
    EXPECT_TRUE(heldIDs().empty());
    EXPECT_EQ(manager.unReadAtomsCount.get(), 1);
}

}  // namespace
}  // namespace quelto
