// The startup-task runner at the end of the post-login step, and the screens it opens: a post
// fetched first, a user fetched first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "core/GlobalData.h"
#include "discover/DiscoverItemViewController.h"
#include "foundation/NSStringFromClass.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "people/ContactsViewController.h"
#include "people/QVUser.h"
#include "people/RecommandOfficeAccountViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/Reachability.h"
#include "shell/StartupTask.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/ToastView.h"
#include "ui/UINavigationController.h"

namespace quelto {
namespace {

using testing::AppHarness;
using testing::FakeResponse;

// Above 2147483647, so an id cut to a signed 32-bit integer on its way would no longer match. The
// routes and the user cases below spell the number out, so a change here has to be made there too.
constexpr std::int64_t kPostID = 3000000001;

// Builds the service's answer body. `code` goes into the body alone; the HTTP status is a separate
// argument of FakeResponse::json. Without data the key is left out altogether: envelope(404) gives
// {"meta":{"code":404}}, which is how a test says that no post came with the answer.
std::string envelope(int code, const nlohmann::json& data = nullptr) {
    nlohmann::json answer = {{"meta", {{"code", code}}}};
    if (!data.is_null()) {
        answer["data"] = data;
    }
    return answer.dump();
}

// `type` decides which page the post opens: 2 leads to DiscoverItemViewController, kTypeActivity
// to ActivityDetailViewController. The author's id 7 is the one the profile route answers with
// where a hidden post leads to its author.
nlohmann::json postJson(int type) {
    return {{"id", kPostID}, {"type", type}, {"text_content", "周末去爬山"}, {"author", {{"id", 7}, {"nickname", "陈杰"}}}};
}

class StartupTasksTest : public ::testing::Test {
protected:
    // Only saves the sign-in. The launch is left to the test, which may first need to set its
    // routes and the pending task.
    StartupTasksTest() { harness.saveSignIn(42, "token-1"); }

    // Launched with `task` pending; the post-login step has ended.
    void launchWithTask(std::uint64_t task) {
        // Set before the launch, because the end of the post-login step runs the pending task and
        // puts the number back to kNone.
        GlobalData::sharedInstance().starupTask = task;
        harness.launch();
        ASSERT_TRUE(harness.runUntilStarted());
        harness.world().loop().pump();
    }

    // Class names of the open screens, the main screen first. typeid works on the object, not on
    // the pointer, so the name is that of the screen's real class.
    std::vector<std::string> stack() {
        std::vector<std::string> names;
        for (const auto& screen : harness.app().nav()->viewControllers()) {
            names.push_back(NSStringFromClass(typeid(*screen)));
        }
        return names;
    }

    std::vector<std::string> toasts() {
        std::vector<std::string> messages;
        for (ToastView* toast : harness.app().nav()->view()->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    // The posts and other users asked for (the post-login step asks for the own profile, with
    // no query).
    std::vector<std::string> sentTargets() {
        // The server keeps its requests for the whole test, so this list grows; a test that asks
        // several times compares with the size it had before. The query is joined back on when
        // there is one: path /publish/0/ with share_id=5b8e-4c1a becomes
        // /publish/0/?share_id=5b8e-4c1a.
        std::vector<std::string> targets;
        for (const auto& request : harness.server().requests()) {
            if (request.path.starts_with("/publish/") || request.path.starts_with("/u/") ||
                (request.path.starts_with("/account/user/profile/") && !request.query.empty())) {
                targets.push_back(request.path + (request.query.empty() ? "" : "?" + request.query));
            }
        }
        return targets;
    }

    // Needed between two steps of one test: the waits for a toast end as soon as one is there, so
    // one left over would end the next wait at once and spoil the comparison of the messages.
    void clearToasts() {
        for (ToastView* toast : harness.app().nav()->view()->findViewsOfType<ToastView>()) {
            toast->removeFromSuperview();
        }
    }

    bool selected(int tag) { return harness.mainScreen().tabItem(tag)->isSelected(); }

    AppHarness harness;
};

// One row for each startup task. The last two fields have defaults, so a row that stops early
// expects nothing opened over the main screen, neither pushed nor presented.
struct TaskCase {
    std::uint64_t task;
    int tab;
    const char* logged;  // the call the task reached, as the log shows it; none when null
    const char* pushed = nullptr;  // the screen the task opened over the main screen, if any
    bool bulkFollow = false;       // the task presents the recommended accounts to follow
};

TEST(StartupTaskRunnerTest, EachTaskOpensItsTabAndScreenAndIsClearedAfterwards) {
    // The accounts to follow are presented, not pushed, so that row expects a stack of one screen
    // together with bulkFollow. With no task pending the home tab is still selected and refreshed.
    const std::vector<TaskCase> cases = {
        {StartupTask::kChats, ViewController::kMsgTabTag, nullptr},
        {StartupTask::kFriendInvite, ViewController::kSetTabTag, nullptr, "ContactsViewController"},
        {StartupTask::kFriendApprove, ViewController::kSetTabTag, nullptr, "ContactsViewController"},
        {StartupTask::kActivityAlerts, ViewController::kMsgTabTag, nullptr, "ActivityRemindViewController"},
        {StartupTask::kGroup, ViewController::kNewsTabTag, nullptr, "RuvuGroupDetailViewController"},
        {StartupTask::kFollowAccounts, ViewController::kNewsTabTag, nullptr, nullptr, true},
        {StartupTask::kNone, ViewController::kNewsTabTag, "refreshHomePage"},
    };
    for (const TaskCase& c : cases) {
        SCOPED_TRACE(c.task);
        // Built anew for each row, so the screens and the log checked below come from this launch
        // and not from the row before.
        AppHarness harness;
        harness.saveSignIn(42, "token-1");
        GlobalData& global = GlobalData::sharedInstance();
        global.starupTask = c.task;
        // Set for every row, not just for kGroup, so that the end of the loop can check that
        // running a task leaves the group as it was.
        global.startupGroup = std::make_shared<QVGroup>();
        global.startupGroup->id = 77;
        harness.launch();
        harness.world().loop().pump();
        // Nothing runs before the post-login step ends.
        EXPECT_EQ(global.starupTask, c.task);
        ASSERT_TRUE(harness.runUntilStarted());
        harness.world().loop().pump();

        EXPECT_TRUE(harness.mainScreen().tabItem(c.tab)->isSelected());
        const auto& screens = harness.app().nav()->viewControllers();
        ASSERT_EQ(screens.size(), c.pushed ? 2u : 1u);
        if (c.pushed) {
            EXPECT_EQ(NSStringFromClass(typeid(*screens.back())), c.pushed);
        }
        // Both casts give null when nothing, or something else, is presented. The comparison then
        // yields false, so the rows without bulkFollow also check that the accounts are not shown.
        const auto* presented = dynamic_cast<UINavigationController*>(harness.app().nav()->presentedViewController());
        EXPECT_EQ(presented && dynamic_cast<RecommandOfficeAccountViewController*>(presented->topViewController()),
                  c.bulkFollow);
        if (c.logged) {
            EXPECT_TRUE(harness.world().logContains(c.logged));
        }
        EXPECT_EQ(global.starupTask, StartupTask::kNone);
        // Only the number is cleared.
        ASSERT_NE(global.startupGroup, nullptr);
        EXPECT_EQ(global.startupGroup->id, 77);
    }
}

// The task number alone is set and no group goes with it. The outcome is the same as for kNone in
// the table above: home tab, refresh, number cleared.
TEST_F(StartupTasksTest, AGroupTaskOfAPushAlertWithoutAGroupOpensTheHomeTabOnly) {
    launchWithTask(StartupTask::kGroup);
    EXPECT_TRUE(selected(ViewController::kNewsTabTag));
    EXPECT_EQ(harness.app().nav()->viewControllers().size(), 1u) << "no group's page";
    EXPECT_TRUE(harness.world().logContains("refreshHomePage"));
    EXPECT_EQ(GlobalData::sharedInstance().starupTask, StartupTask::kNone);
}

TEST_F(StartupTasksTest, APostTaskOpensTheFetchedPostsSharedInstanceOnItsDetailPage) {
    harness.server().route("GET", "/publish/3000000001/", FakeResponse::json(envelope(200, postJson(2))));
    // The pending post carries nothing but its id, so the text checked below can only have come
    // from the fetched answer.
    GlobalData::sharedInstance().startupPublishAtom = std::make_shared<QVPublishAtom>();
    GlobalData::sharedInstance().startupPublishAtom->id = kPostID;
    launchWithTask(StartupTask::kPost);
    ASSERT_TRUE(harness.runUntil([&] { return stack().size() == 2; }));

    EXPECT_EQ(stack(), (std::vector<std::string>{"ViewController", "DiscoverItemViewController"}));
    auto* page = dynamic_cast<DiscoverItemViewController*>(harness.app().nav()->topViewController());
    ASSERT_NE(page, nullptr);
    // Compares the pointers, not the contents: the page has to hold the very object in the memory
    // cache, and a copy with equal fields would fail here.
    EXPECT_EQ(page->getPublishAtom(), QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(kPostID));
    EXPECT_EQ(page->getPublishAtom()->text_content, "周末去爬山");
    EXPECT_EQ(harness.mainScreen().progressView(), nullptr);
    EXPECT_EQ(GlobalData::sharedInstance().starupTask, StartupTask::kNone);
}

// What one answer to the fetch leads to. Not every row is a failure: the last one is an activity
// that arrives and opens its page.
struct FetchFailure {
    FakeResponse answer;
    const char* toast;   // none when null
    const char* logged;  // none when null
    const char* pushed = nullptr;  // the screen opened over the main screen, none when null
};

TEST_F(StartupTasksTest, APostThatCannotBeFetchedTellsWhyOrLeadsToItsAuthor) {
    launchWithTask(StartupTask::kNone);
    // Set after the launch on purpose. The post-login step asks for the signed-in user's profile
    // on the same path, and would otherwise be answered with user 7.
    harness.server().route("GET", "/account/user/profile/", FakeResponse::json(envelope(200, {{"id", 7}})));
    nlohmann::json hidden = postJson(2);
    // The activity's page, once open, refreshes the activity by the id the answer gave it.
    harness.server().route("GET", "/publish/3000000001/",
                           FakeResponse::json(envelope(200, postJson(QVPublishAtom::kTypeActivity))));
    const std::vector<FetchFailure> cases = {
        {FakeResponse::json(envelope(404), 404), "PUBLIC_NO_EXIST", nullptr},
        {FakeResponse::json(envelope(500), 500), "PUBLIC_GET_DETAIL_FAIL", nullptr},
        {FakeResponse::json(envelope(ViewController::kPostNotVisibleCode, hidden)), nullptr, nullptr,
         "FriendsHomePageViewController"},
        // No post, so no author to show.
        {FakeResponse::json(envelope(ViewController::kPostNotVisibleCode)), "PUBLIC_GET_DETAIL_FAIL", nullptr},
        {FakeResponse::json(envelope(200, postJson(QVPublishAtom::kTypeActivity))), nullptr, nullptr,
         "ActivityDetailViewController"},
    };
    std::int64_t id = 100;
    for (const FetchFailure& c : cases) {
        SCOPED_TRACE(c.answer.body);
        // The rows use ids 101 to 105, so each has a route of its own and a post that no earlier
        // row asked for.
        ++id;
        harness.server().route("GET", "/publish/" + std::to_string(id) + "/", c.answer);
        auto post = std::make_shared<QVPublishAtom>();
        post->id = id;
        // The wait below needs both signs. A request beyond this count may still be unanswered,
        // and a missing progress view alone would not show that the service was asked.
        const std::size_t requests = harness.server().requestCount();
        NotificationCenter::defaultCenter().post(ViewController::kStartFromOtherAppMessage, post);
        // The loop has not turned since the post, so the progress view must be put up while the
        // notification is being handled.
        EXPECT_NE(harness.mainScreen().progressView(), nullptr);
        ASSERT_TRUE(harness.runUntil([&] { return harness.server().requestCount() > requests &&
                                                  harness.mainScreen().progressView() == nullptr; }));
        harness.world().loop().pump();
        if (c.toast) {
            EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        } else {
            EXPECT_EQ(toasts(), std::vector<std::string>{});
        }
        if (c.logged) {
            EXPECT_TRUE(harness.world().logContains(c.logged));
        }
        std::vector<std::string> expected{"ViewController"};
        if (c.pushed) {
            expected.push_back(c.pushed);
        }
        EXPECT_EQ(stack(), expected);
        // The next row expects its stack to begin at the main screen; a page left open here would
        // be counted as one of its own.
        harness.app().nav()->popToRootViewControllerAnimated(false);
        harness.world().loop().pump();
        clearToasts();
    }
}

TEST_F(StartupTasksTest, APostFromTheScannerIsFetchedByItsShareIdAndWithoutNetworkNothingIsAsked) {
    launchWithTask(StartupTask::kNone);
    // A second screen over the main one, so that the check after the notification shows it was
    // taken away and not merely absent.
    harness.app().nav()->pushViewController(std::make_shared<QVViewController>(), false);
    auto scanned = std::make_shared<QVPublishAtom>();
    // No id is set, so the request has 0 in its path and the share id in its query.
    scanned->share_uuid = "5b8e-4c1a";
    NotificationCenter::defaultCenter().post(ViewController::kStartFromOtherAppMessage, scanned);
    // Back on the main screen's home tab first.
    EXPECT_EQ(stack(), std::vector<std::string>{"ViewController"});
    ASSERT_TRUE(harness.runUntil([&] { return harness.mainScreen().progressView() == nullptr; }));
    EXPECT_EQ(sentTargets(), std::vector<std::string>{"/publish/0/?share_id=5b8e-4c1a"});
    clearToasts();

    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    NotificationCenter::defaultCenter().post(ViewController::kStartFromOtherAppMessage, scanned);
    ASSERT_TRUE(harness.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    // Still the one request from the scan made with the network up; the second scan ended in the
    // toast without asking.
    EXPECT_EQ(sentTargets().size(), 1u);
}

struct UserCase {
    std::string idText;
    std::string sent;  // empty: nothing asked
};

TEST_F(StartupTasksTest, AUserIsFetchedByIdOrShortIdAndAFailureIsToldOnce) {
    launchWithTask(StartupTask::kNone);
    // The own id 42 is asked for like any other, and its query keeps it apart from the start-up's
    // own profile request. Ten digits go out as a user_id, eleven as a short id. The last two rows
    // send nothing and yet end in the same toast, so one wait serves all rows.
    const std::vector<UserCase> cases = {
        {"42", "/account/user/profile/?user_id=42"},
        {"3000000001", "/account/user/profile/?user_id=3000000001"},
        // Eleven characters are a shared link's short id, digits or not.
        {"30000000011", "/u/s/?id=30000000011"},
        {"ab-cd", "/u/s/?id=ab-cd"},
        {"abcdefghijk", "/u/s/?id=abcdefghijk"},
        {"abc", ""},
        {"0", ""},
    };
    for (const UserCase& c : cases) {
        SCOPED_TRACE(c.idText);
        const std::size_t before = sentTargets().size();
        NotificationCenter::defaultCenter().post(
            Notification{ViewController::kGoToFriendsHomePage, c.idText, nullptr, {}});
        // Every case fails here (the fake server knows no user): one toast each.
        ASSERT_TRUE(harness.runUntil([&] { return !toasts().empty(); }));
        EXPECT_EQ(toasts(), std::vector<std::string>{"MY_PAGE_QRCODE_GET_DETAIL_FAILED"});
        const std::vector<std::string> sent = sentTargets();
        if (c.sent.empty()) {
            EXPECT_EQ(sent.size(), before);
        } else {
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back(), c.sent);
        }
        clearToasts();
    }
}

TEST_F(StartupTasksTest, AUserTaskOpensTheFetchedUsersHomePage) {
    // Set before the launch, so it may answer the start-up's own profile request too. That fits,
    // as the id is that of the signed-in user, 42.
    harness.server().route("GET", "/account/user/profile/",
                           FakeResponse::json(envelope(200, {{"id", 42}, {"nickname", "陈杰"}})));
    GlobalData::sharedInstance().startupUserUUID = "42";
    launchWithTask(StartupTask::kUserHomePage);
    ASSERT_TRUE(harness.runUntil([&] { return stack().size() == 2; }));
    EXPECT_EQ(stack().back(), "FriendsHomePageViewController");
    const auto* page = dynamic_cast<const FriendsHomePageViewController*>(harness.topScreen());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->user()->id, 42);
    // One more turn of the loop before looking for toasts, so that a message queued behind the
    // page's opening would be seen.
    harness.world().loop().pump();
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(selected(ViewController::kNewsTabTag));
    EXPECT_EQ(GlobalData::sharedInstance().starupTask, StartupTask::kNone);
}

}  // namespace
}  // namespace quelto
