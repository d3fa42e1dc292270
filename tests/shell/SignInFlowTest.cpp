#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "account/AccountViewController.h"
#include "account/QVToken.h"
#include "activities/QVActivityRemindManager.h"
#include "chat/QVChatsManager.h"
#include "chat/QVPushInbox.h"
#include "core/GlobalData.h"
#include "core/LRSKeyValueStore.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVGuideManager.h"
#include "core/QVTextResponse.h"
#include "core/RestCall.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "home/HomePageViewController.h"
#include "people/QVContactsManager.h"
#include "ui/PullToRefreshView.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "people/QVUser.h"
#include "services/CrashReporter.h"
#include "services/RemoteNotifications.h"
#include "shell/IntroduceViewController.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "support/SignedInUser.h"
#include "ui/UIAlertView.h"
#include "ui/UINavigationController.h"

namespace quelto {
namespace {

using testing::AppHarness;

constexpr std::int64_t kUserID = 42;

std::size_t countLines(std::string_view fragment) {
    const auto lines = CrashReporter::sharedInstance().recentLines();
    return std::count_if(lines.begin(), lines.end(), [fragment](const std::string& line) {
        return line.find(fragment) != std::string::npos;
    });
}

// Where in the log a line first appears; the line count when it does not.
std::size_t firstLine(std::string_view fragment) {
    const auto lines = CrashReporter::sharedInstance().recentLines();
    return std::find_if(lines.begin(), lines.end(),
                        [fragment](const std::string& line) {
                            return line.find(fragment) != std::string::npos;
                        }) -
           lines.begin();
}

std::vector<std::shared_ptr<UIAlertView>> alertsWithMessage(const std::string& message) {
    std::vector<std::shared_ptr<UIAlertView>> found;
    for (const auto& alert : UIAlertView::visibleAlerts()) {
        if (alert->message() == message) {
            found.push_back(alert);
        }
    }
    return found;
}

class SignInFlowTest : public ::testing::Test {
protected:
    AppHarness harness;

    bool loginScreenOnTop() {
        harness.world().loop().pump();
        const auto stack = harness.app().nav()->viewControllers();
        return stack.size() == 2 && dynamic_cast<AccountViewController*>(stack.back().get()) &&
               harness.app().nav()->presentedViewController() == nullptr;
    }

    // The paths the fake server was asked for, in the order they arrived.
    std::vector<std::string> sentPaths() {
        std::vector<std::string> paths;
        for (const auto& request : harness.server().requests()) {
            paths.push_back(request.path);
        }
        return paths;
    }

    void launchSignedIn() {
        harness.saveSignIn(kUserID, "token-1");
        harness.launch();
        ASSERT_TRUE(harness.runUntilStarted());
    }
};

TEST_F(SignInFlowTest, FirstLaunchShowsTheIntroductionPagesOverTheLoginScreen) {
    harness.launch();
    harness.world().loop().pump();

    auto* intro = dynamic_cast<IntroduceViewController*>(harness.topScreen());
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(dynamic_cast<AccountViewController*>(harness.app().nav()->topViewController()));

    intro->signUpButton()->tap();
    EXPECT_TRUE(loginScreenOnTop());
    // Saved: the next launch goes straight to the login screen.
    GlobalData::sharedInstance().setNeedShowIntroducePage(true);
    GlobalData::sharedInstance().readCurrentUserInformation();
    EXPECT_FALSE(GlobalData::sharedInstance().needShowIntroducePage());
}

TEST_F(SignInFlowTest, RestoredSignInRunsThePostLoginStepInOrder) {
    harness.saveSignIn(kUserID, "token-1");
    harness.launch();

    // At once: the launch image and the indicator over the main screen, start-up not finished.
    ViewController& main = harness.mainScreen();
    ASSERT_NE(main.flashImageView(), nullptr);
    EXPECT_EQ(main.flashImageView()->image()->name(), "LaunchImage");
    EXPECT_NE(main.progressView(), nullptr);
    EXPECT_FALSE(GlobalData::sharedInstance().startupInitialFinish());
    EXPECT_EQ(harness.app().nav()->viewControllers().size(), 1u);

    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_NE(QVDBManager::sharedInstance().dbStore(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(harness.world().context().home().documents() / "DataBase" /
                                        "42.db"));
    EXPECT_LT(firstLine("DBOperation OVER"), firstLine("push client started"));
    ASSERT_NE(harness.push().current(), nullptr);
    EXPECT_EQ(harness.push().current()->tokens().back(), "");
    EXPECT_EQ(main.flashImageView(), nullptr);
    EXPECT_EQ(main.progressView(), nullptr);
    // The own profile, the five lists, the friend requests both ways (for the friends entry's
    // red point) and the version check are asked for; a token refreshed just now is not due.
    const std::vector<std::string> expected = {"/account/user/profile/",
                                               "/friend/",
                                               "/friend/",
                                               "/friend/",
                                               "/group/",
                                               "/friend/group/",
                                               "/account/user/followed/",
                                               "/setting/",
                                               "/setting/version/update/"};
    // The home data besides: once the step ends, and again as the followed accounts come in
    // (while no refresh runs), so that count varies.
    const auto withoutHome = [&] {
        std::vector<std::string> sent = sentPaths();
        std::erase(sent, "/activity/main/");
        return sent;
    };
    ASSERT_TRUE(harness.runUntil([&] { return withoutHome().size() >= expected.size(); }));
    EXPECT_TRUE(harness.runUntil([&] { return withoutHome().size() < sentPaths().size(); }));
    std::vector<std::string> sent = withoutHome();
    std::sort(sent.begin(), sent.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sent, sortedExpected);
}

// The database loads while a due refresh is on its way; the requests, which need the token,
// wait for its answer.
TEST_F(SignInFlowTest, ATokenDueForRefreshIsRefreshedWhileTheDatabaseLoadsAndBeforeAnyRequest) {
    testing::FakeResponse refresh = testing::FakeResponse::json(R"({"meta": {"code": 500}})", 500);
    refresh.held = true;
    harness.server().route("POST", "/oauth2/access_token/", refresh);
    harness.saveSignIn(kUserID, "token-1", AppHarness::TokenRefresh::Due);
    harness.launch();
    // The home tab's own data is not ordered with the refresh: every other request is.
    const auto sentButTheHomeTabs = [&] {
        std::vector<std::string> sent = sentPaths();
        std::erase(sent, "/activity/main/");
        return sent;
    };
    ASSERT_TRUE(harness.runUntil([&] { return countLines("DBOperation OVER") == 1; }));
    ASSERT_TRUE(harness.runUntil([&] { return !sentButTheHomeTabs().empty(); }));
    harness.world().loop().pump();
    EXPECT_EQ(sentButTheHomeTabs(), std::vector<std::string>{"/oauth2/access_token/"});
    EXPECT_FALSE(GlobalData::sharedInstance().startupInitialFinish());

    harness.server().release();
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(sentButTheHomeTabs().front(), "/oauth2/access_token/");
    EXPECT_TRUE(harness.runUntil([&] {
        const std::vector<std::string> sent = sentPaths();
        return std::find(sent.begin(), sent.end(), "/friend/") != sent.end();
    }));
}

TEST_F(SignInFlowTest, TheDeviceTokenReachesThePushClientOnceStartUpHasFinished) {
    harness.saveSignIn(kUserID, "token-1");
    harness.launch();
    // Arrives during the step: kept, handed over at its end.
    RemoteNotifications::sharedInstance().deliverDeviceToken({0xab, 0xcd, 0x01, 0x23, 0x45});
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(GlobalData::sharedInstance().deviceToken(), "abcd012345");
    ASSERT_NE(harness.push().current(), nullptr);
    EXPECT_EQ(harness.push().current()->tokens().back(), "abcd012345");

    // Arrives later: handed over at once.
    RemoteNotifications::sharedInstance().deliverDeviceToken({0x01});
    harness.world().loop().pump();
    EXPECT_EQ(harness.push().current()->tokens().back(), "01");
    EXPECT_FALSE(harness.world().logContains("abcd012345"));
}

TEST_F(SignInFlowTest, SettingTheLoginFlagAgainDoesNotRunTheStepTwice) {
    harness.launch();
    harness.world().loop().pump();
    GlobalData& global = GlobalData::sharedInstance();
    testing::setSignedInUser(kUserID);
    global.logined.set(true);
    global.logined.set(true);
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(countLines("Friends DB load begin"), 1u);

    // Once started, a new step would at once mark start-up unfinished and show the indicator.
    global.logined.set(true);
    harness.world().loop().pump();
    EXPECT_TRUE(global.startupInitialFinish());
    EXPECT_EQ(harness.mainScreen().progressView(), nullptr);
    EXPECT_EQ(harness.push().clientsMade(), 1u);
    EXPECT_EQ(harness.app().nav()->viewControllers().size(), 1u);
}

TEST_F(SignInFlowTest, ASignInIsSavedAsSuchBeforeThePostLoginStepRuns) {
    harness.launch();
    harness.world().loop().pump();
    GlobalData& global = GlobalData::sharedInstance();
    testing::setSignedInUser(kUserID);
    global.saveCurrentUserInformation();  // as the sign-in flows do, before the flag
    global.logined.set(true);
    harness.world().loop().pump();

    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("current_login_state"));
}

TEST_F(SignInFlowTest, TenExpiryBroadcastsGiveOneAlertAndOneLogout) {
    launchSignedIn();
    for (int i = 0; i < 10; ++i) {
        NotificationCenter::defaultCenter().post(NetWorkCore::kTokenExpireMessage);
    }
    auto alerts = alertsWithMessage("ALERT_TOKEN_EXPIRE");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), "GLOBAL_ALERT");

    alerts.front()->tapButtonAtIndex(0);
    EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
    EXPECT_TRUE(loginScreenOnTop());
    EXPECT_EQ(countLines("releaseCurrentUserDB"), 1u);

    // Signed out: further expiries show nothing.
    NotificationCenter::defaultCenter().post(NetWorkCore::kTokenExpireMessage);
    EXPECT_TRUE(alertsWithMessage("ALERT_TOKEN_EXPIRE").empty());
}

// An expiry alert still up when the sign-in ends another way (a sign-in elsewhere) goes with
// it: its button must not sign out whoever signs in next.
TEST_F(SignInFlowTest, AnExpiryAlertLeftFromTheLastSignInNeverSignsOutTheNextUser) {
    launchSignedIn();
    NotificationCenter::defaultCenter().post(NetWorkCore::kTokenExpireMessage);
    const auto expiry = alertsWithMessage("ALERT_TOKEN_EXPIRE");
    ASSERT_EQ(expiry.size(), 1u);
    NotificationCenter::defaultCenter().post(ViewController::kAccountLoginOnOtherDevice);
    EXPECT_TRUE(alertsWithMessage("ALERT_TOKEN_EXPIRE").empty());

    testing::setSignedInUser(kUserID + 1);
    GlobalData::sharedInstance().logined.set(true);
    ASSERT_TRUE(harness.runUntilStarted());
    expiry.front()->tapButtonAtIndex(0);  // nothing once the alert has gone
    harness.world().loop().pump();
    EXPECT_TRUE(GlobalData::sharedInstance().logined.get());
    EXPECT_EQ(GlobalData::sharedInstance().user()->id, kUserID + 1);
}

// A push telling of a sign-in elsewhere logs out from within the work of the sign-in it ends:
// the logout's own request still goes.
TEST_F(SignInFlowTest, ALogoutToldByAPushStillTellsTheService) {
    GlobalData::sharedInstance().setClientID("client-7");
    harness.server().route("POST", "/account/logout/", testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    launchSignedIn();
    ASSERT_NE(harness.push().current(), nullptr);
    harness.push().current()->deliverPayload(R"({"type": 1, "action": 401})");
    ASSERT_TRUE(harness.runUntil([&] {
        const std::vector<std::string> sent = sentPaths();
        return std::find(sent.begin(), sent.end(), "/account/logout/") != sent.end() ||
               CrashReporter::sharedInstance().containsLine("/account/logout/ dropped");
    }));
    EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
    EXPECT_EQ(countLines("/account/logout/ dropped"), 0u);
}

// A push telling of a sign-in elsewhere ends the sign-in that took it and no other: the logout it
// makes leaves it in that user's push inbox, which the user's next sign-in here takes again.
TEST_F(SignInFlowTest, ASignInElsewhereEndsOnlyTheSignInThatTookIt) {
    harness.server().route("POST", "/account/logout/", testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    launchSignedIn();
    ASSERT_NE(harness.push().current(), nullptr);
    harness.push().current()->deliverPayload(R"({"type": 1, "action": 401})");
    ASSERT_TRUE(harness.runUntil([] { return !GlobalData::sharedInstance().logined.get(); }));
    const auto notice = alertsWithMessage("ALERT_ACCOUNT_LOGIN_ON_OTHER_DEVICE");
    ASSERT_EQ(notice.size(), 1u);
    notice.front()->tapButtonAtIndex(0);

    testing::setSignedInUser(kUserID);
    GlobalData::sharedInstance().logined.set(true);
    ASSERT_TRUE(harness.runUntilStarted());
    ASSERT_TRUE(harness.runUntil([] {
        const auto inbox = QVDBManager::sharedInstance().pushInbox();
        return inbox && inbox->count() == 0;
    }));
    harness.world().loop().pump();
    EXPECT_TRUE(GlobalData::sharedInstance().logined.get());
    EXPECT_TRUE(alertsWithMessage("ALERT_ACCOUNT_LOGIN_ON_OTHER_DEVICE").empty());
}

TEST_F(SignInFlowTest, SignedOutBroadcastsShowNothing) {
    harness.launch();
    harness.world().loop().pump();
    NotificationCenter::defaultCenter().post(NetWorkCore::kTokenExpireMessage);
    NotificationCenter::defaultCenter().post(ViewController::kAccountLoginOnOtherDevice);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

// The logout clears the followed accounts, whose count the home page follows: that change asks
// for nothing, as nobody is signed in to ask with.
TEST_F(SignInFlowTest, ALogoutAsksForNoHomeDataAfterIt) {
    harness.server().route("GET", "/account/user/followed/",
                           testing::FakeResponse::json(
                               R"({"meta": {"code": 200}, "count": 1, "page": {"total_page": 1},
                                   "data": [{"id": 20001, "nickname": "小助手", "role": 1}]})"));
    harness.server().route("POST", "/account/logout/", testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    launchSignedIn();
    ASSERT_TRUE(harness.runUntil([] { return QVContactsManager::sharedInstance().officialAccountsCount.get() == 1; }));
    HomePageViewController* home = harness.mainScreen().homePageViewController();
    ASSERT_TRUE(harness.runUntil([&] { return !home->pullToRefreshView()->isAnimating(); }));

    NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
    const std::size_t before = harness.server().requests().size();
    ASSERT_TRUE(harness.runUntil([] { return QVContactsManager::sharedInstance().officialAccountsCount.get() == 0; }));
    harness.world().loop().pump();
    // A refresh that started would have ended by now, its request on the server.
    ASSERT_TRUE(harness.runUntil([&] { return !home->pullToRefreshView()->isAnimating(); }));
    const auto requests = harness.server().requests();
    EXPECT_TRUE(std::none_of(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                             [](const auto& request) { return request.path == "/activity/main/"; }));
}

TEST_F(SignInFlowTest, LogoutReleasesTheDatabaseBeforeTheCleansAndClearsTheTokenAfterThem) {
    GlobalData::sharedInstance().setClientID("client-7");
    harness.server().route("POST", "/account/logout/",
                           testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    launchSignedIn();
    QVActivityRemindManager::sharedInstance().setUnReadAtomsCount(1);
    QVDBManager::sharedInstance().updateSettingsForUser();
    QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kSelfHomePage, true);

    NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);

    // The chat clean's request still carried the token.
    ASSERT_TRUE(harness.runUntil([&] {
        const auto requests = harness.server().requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& request) { return request.path == "/account/logout/"; });
    }));
    for (const auto& request : harness.server().requests()) {
        if (request.path == "/account/logout/") {
            EXPECT_EQ(request.headers.value("Authorization"), "Bearer token-1");
        }
    }
    // The activity clean's write of its flag reached no file.
    LRSKeyValueStore store(harness.world().context().home().documents() / "DataBase" / "42.db");
    EXPECT_EQ(store.getStringById("SET_KEY_UNREAD_REMIND_COUNT", QVDBManager::kSettingTable), "1");
    EXPECT_EQ(store.getStringById("SET_GUIDE_SELF_HOME_PAGE", QVDBManager::kSettingTable), "1");

    GlobalData& global = GlobalData::sharedInstance();
    EXPECT_EQ(global.token(), nullptr);
    EXPECT_EQ(global.user()->id, -1);
    EXPECT_EQ(global.user()->phone_account, "13800138000");
    EXPECT_EQ(QVGuideManager::sharedInstance().guide_value(), 0);
    EXPECT_EQ(harness.push().current(), nullptr);
    EXPECT_EQ(QVChatsManager::sharedInstance().pusherStatus.get(), 0);
    EXPECT_TRUE(loginScreenOnTop());
    EXPECT_TRUE(harness.mainScreen().tabItem(ViewController::kNewsTabTag)->isSelected());
    // Saved that way.
    global.readCurrentUserInformation();
    EXPECT_FALSE(global.logined.get());
    EXPECT_EQ(global.user()->phone_account, "13800138000");
}

// The logout ends the request for its caller at once, as cancelled; its answer, when it comes,
// reaches nobody.
TEST_F(SignInFlowTest, ARequestOfThePreviousSessionCompletesAsCancelledAndItsAnswerIsDropped) {
    launchSignedIn();
    testing::FakeResponse held = testing::FakeResponse::json(R"({"meta": {"code": 200}})");
    held.held = true;
    harness.server().route("GET", "/probe/", held);
    bool cached = false;
    std::vector<bool> completions;
    RestCall<QVTextResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/probe/")},
        .onSuccess = [&](QVTextResponse&) { cached = true; },
        .completion = [&](const auto& result) { completions.push_back(result.cancelled()); },
    }
        .send();
    ASSERT_TRUE(harness.runUntil([&] {
        const auto requests = harness.server().requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& request) { return request.path == "/probe/"; });
    }));

    NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
    ASSERT_TRUE(harness.runUntil([&] { return !completions.empty(); }));
    harness.server().release();
    ASSERT_TRUE(harness.runUntil(
        [] { return CrashReporter::sharedInstance().containsLine("/probe/ dropped"); }));
    harness.world().loop().pump();
    EXPECT_FALSE(cached);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

// The logout runs while an answer is being judged: its cache work ran before the sign-in
// ended, but its completion, already on its way to the main thread, hears only that it was
// cancelled, once.
TEST_F(SignInFlowTest, ACompletionStillOnItsWayWhenTheLogoutRunsHearsCancelled) {
    launchSignedIn();
    harness.server().route("GET", "/probe/", testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    bool cached = false;
    std::vector<bool> completions;
    RestCall<QVTextResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/probe/")},
        .onSuccess =
            [&](QVTextResponse&) {
                cached = true;
                DispatchQueue::main().sync(
                    [] { NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage); });
            },
        .completion = [&](const auto& result) { completions.push_back(result.cancelled() && !result.response); },
    }
        .send();
    ASSERT_TRUE(harness.runUntil([&] { return CrashReporter::sharedInstance().containsLine("/probe/ dropped"); }));
    harness.world().loop().pump();
    EXPECT_TRUE(cached);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_TRUE(loginScreenOnTop());
}

// A logout while the step waits for its token refresh: the step stops for good (its answer
// belongs to the ended sign-in), the launch image goes with it, and the next sign-in opens
// only its own database.
TEST_F(SignInFlowTest, ALogoutDuringThePostLoginStepStopsItAndTakesTheLaunchImageAway) {
    testing::FakeResponse refresh = testing::FakeResponse::json(R"({"meta": {"code": 500}})", 500);
    refresh.held = true;
    harness.server().route("POST", "/oauth2/access_token/", refresh);
    harness.saveSignIn(kUserID, "token-1", AppHarness::TokenRefresh::Due);
    harness.launch();
    ASSERT_NE(harness.mainScreen().flashImageView(), nullptr);
    ASSERT_TRUE(harness.runUntil([&] { return !sentPaths().empty(); }));
    ASSERT_TRUE(harness.runUntil([&] { return countLines("DBOperation OVER") == 1; }));

    NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
    EXPECT_EQ(harness.mainScreen().flashImageView(), nullptr);
    EXPECT_TRUE(loginScreenOnTop());
    harness.server().release();
    ASSERT_TRUE(harness.runUntil([] {
        return CrashReporter::sharedInstance().containsLine("/oauth2/access_token/ dropped");
    }));

    refresh.held = false;  // the next sign-in has no token: its refresh fails at once
    harness.server().route("POST", "/oauth2/access_token/", refresh);
    GlobalData& global = GlobalData::sharedInstance();
    auto next = std::make_shared<QVUser>();
    next->id = kUserID + 1;
    global.setUser(next);
    global.logined.set(true);
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(harness.mainScreen().flashImageView(), nullptr);
    // The first user's own database opened while their refresh was on its way; the logout
    // released it, and the step asked for nothing of theirs afterwards.
    EXPECT_EQ(countLines("not sent, asked for by a sign-in that has ended"), 0u);
    std::vector<std::string> databases;
    for (const auto& entry : std::filesystem::directory_iterator(
             harness.world().context().home().documents() / "DataBase")) {
        if (entry.path().extension() == ".db") {
            databases.push_back(entry.path().filename().string());
        }
    }
    std::sort(databases.begin(), databases.end());
    EXPECT_EQ(databases, (std::vector<std::string>{"42.db", "43.db"}));
}

TEST_F(SignInFlowTest, TheStartupTaskOfASignUpIsClearedOnceThePostLoginStepRanIt) {
    harness.launch();
    harness.world().loop().pump();
    GlobalData& global = GlobalData::sharedInstance();
    testing::setSignedInUser(kUserID);
    global.starupTask = 8;  // as the end of a sign-up sets it
    global.logined.set(true);
    ASSERT_TRUE(harness.runUntilStarted());
    EXPECT_EQ(global.starupTask, 0u);
}

TEST_F(SignInFlowTest, SignInElsewhereLogsOutThenTells) {
    launchSignedIn();
    NotificationCenter::defaultCenter().post(ViewController::kAccountLoginOnOtherDevice);
    EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
    EXPECT_EQ(alertsWithMessage("ALERT_ACCOUNT_LOGIN_ON_OTHER_DEVICE").size(), 1u);
    EXPECT_TRUE(loginScreenOnTop());
}

}  // namespace
}  // namespace quelto
