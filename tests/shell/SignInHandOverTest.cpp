// One sign-in never acts in the next: the first user's work waits at one of the points where a
// sign-in's work waits (a stage of the start-up, inside its outbox read, a token refresh, a
// drain of the service's queue, an upload, the outbox's resend, the logout's own request, the
// home tab's refresh, the Me tab's profile fetch, a push client while nobody is signed in), the
// app logs out, the next user signs in through the login screen and starts, and only then does
// the first user's work go on.
// Nothing of the first user may reach the second: not the user, the token, a row of their
// database, their outbox, an alert nor a toast; and the next user's screens are theirs: the
// home tab refreshes with their areas, the Me tab shows them.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/AccountScreensFixture.h"
#include "account/QVToken.h"
#include "chat/QVChatsManager.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "core/QVFileCache.h"
#include "home/HomePageManager.h"
#include "home/HomePageViewController.h"
#include "home/QVHomePageData.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "services/CrashReporter.h"
#include "support/AnswerPause.h"
#include "support/CaseName.h"
#include "support/TestPictures.h"
#include "ui/PullToRefreshView.h"
#include "ui/ToastView.h"
#include "ui/UIAlertView.h"
#include "ui/UILabel.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

class SignInHandOverTest;

// Where the first user's work waits, and how the test knows it went on.
struct WaitingPoint {
    const char* name;
    // Makes the first user's work wait there; returns once it does.
    void (SignInHandOverTest::*hold)();
    // The log line the first user's work leaves when it stops for good.
    const char* stopped;
    // What happens on the login screen, between the logout and the next sign-in.
    void (SignInHandOverTest::*onTheLoginScreen)() = nullptr;
    // What the next sign-in has of its own once the first user's work has stopped.
    void (SignInHandOverTest::*nextSignInWorks)() = nullptr;
};

void PrintTo(const WaitingPoint& point, std::ostream* out) { *out << point.name; }

class SignInHandOverTest : public AccountScreensTest, public ::testing::WithParamInterface<WaitingPoint> {
public:
    static constexpr std::int64_t kFirstUser = 42;
    static constexpr std::int64_t kNextUser = 77;
    static constexpr std::int64_t kFirstUsersFriend = 4201;
    static constexpr std::int64_t kFirstUsersPost = 4242;
    static constexpr std::int64_t kNextUsersPost = 7777;
    static constexpr std::int64_t kFirstUsersActivity = 4204;
    static constexpr std::int64_t kNextUsersActivity = 7704;
    static constexpr std::int64_t kNextUsersFriend = 7701;

    SignInHandOverTest() {
        // Shared with the sink, which a waiting thread holds while it waits.
        harness.world().context().setLogSink([pause = pause, pausedAt = pausedAt](std::string_view line) {
            CrashReporter::sharedInstance().log(line);
            if (!pausedAt->empty() && line.find(*pausedAt) != std::string_view::npos && !pause->reached()) {
                pause->arriveAndWait();
            }
        });
        harness.server().route("GET", "/friend/", FakeResponse::json(kFirstUsersFriends));
        harness.server().route("POST", "/setting/push/", FakeResponse::json(R"({"meta": {"code": 200}})"));
        harness.server().route("GET", "/message/", FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
    }
    ~SignInHandOverTest() override { pause->open(); }

    // The first user's friend list, and a message to them from that friend.
    static constexpr const char* kFirstUsersFriends = R"({"meta": {"code": 200}, "data": [{"id": 1, "status": 0,
        "friend": {"id": 4201, "nickname": "first's friend", "friend_status": 0}}]})";
    static constexpr const char* kFirstUsersMessages = R"({"meta": {"code": 200}, "data": [{
        "msg_id": "0E1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", "send_time": "2026-12-13T08:00:00",
        "sender": {"id": 4201, "nickname": "first's friend"}, "receiver_id": 42, "type": 0,
        "content_type": 0, "text": "for the first user"}]})";

    static FakeResponse held(FakeResponse response) {
        response.held = true;
        return response;
    }

    // The first user starts from a saved sign-in (with a token due for a refresh or not).
    void launchFirstUser(AppHarness::TokenRefresh refresh = AppHarness::TokenRefresh::NotDue) {
        harness.saveSignIn(kFirstUser, "token-1", refresh);
        harness.launch();
    }

    void launchAndStartFirstUser() {
        launchFirstUser();
        ASSERT_TRUE(harness.runUntilStarted());
    }

    // The step of the sign-in that runs logs this line, and waits there the first time.
    void pauseAtLogLine(std::string line) { *pausedAt = std::move(line); }
    bool paused() { return pause->reached(); }

    bool asked(const std::string& method, const std::string& path) {
        for (const auto& request : harness.server().requests()) {
            if (request.method == method && request.path == path) {
                return true;
            }
        }
        return false;
    }

    // The push client of the first user has its identifier and is registered.
    void registerFirstUsersPushClient() {
        ASSERT_NE(harness.push().current(), nullptr);
        harness.push().current()->reportClientID("client-42");
        ASSERT_TRUE(harness.runUntil([] { return QVChatsManager::sharedInstance().pusherStatus.get() == 2; }));
    }

    // A post of `userID` left in their outbox by an earlier run.
    void leaveInOutbox(std::int64_t userID, std::int64_t postID) {
        const std::shared_ptr<QVUser> before = GlobalData::sharedInstance().user();
        auto user = std::make_shared<QVUser>();
        user->id = userID;
        GlobalData::sharedInstance().setUser(user);
        QVDBManager& database = QVDBManager::sharedInstance();
        database.initWithCurrentUserDB();
        database.insertPublishTask(*post(postID));
        database.releaseCurrentUserDB();
        GlobalData::sharedInstance().setUser(before);
    }

    static std::shared_ptr<QVPublishAtom> post(std::int64_t id) {
        const std::string uuid = "U-" + std::to_string(id);
        auto atom = fromStoredJsonText<QVPublishAtom>(
            nlohmann::json{{"id", id}, {"type", 2}, {"text_content", uuid}, {"uuid", uuid}}.dump());
        atom->publishState.set(1);
        return atom;
    }

    // A camera picture for a post.
    static std::shared_ptr<QVMediaFile> picture() {
        auto file = std::make_shared<QVMediaFile>();
        file->id = -1;
        file->type = "0";
        file->image_width = 40;
        file->image_height = 30;
        file->localURL = QVFileCache::sharedInstance().generateCameraCacheFilePath();
        testing::writeFile(*file->localURL, testing::jpegWithOrientation(testing::noiseBitmap(40, 30, 1), 1));
        return file;
    }

    // Through the app's logout, whose own request (with a push client registered) reaches the
    // service before anyone signs in again.
    void logOut() {
        const bool pushRegistered = GlobalData::sharedInstance().clientID().has_value();
        NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
        if (pushRegistered) {
            ASSERT_TRUE(harness.runUntil([&] { return asked("POST", "/account/logout/"); }));
        }
    }

    // The first user's home areas, and the next user's.
    static std::string homeAreas(std::int64_t activityID) {
        return nlohmann::json{{"meta", {{"code", 200}}},
                              {"data", {{"activity_you_like", {{{"id", activityID}, {"type", 4}, {"title", "活动"}}}}}}}
            .dump();
    }

    // The next user signs in through the login screen and the start-up ends. The service's
    // lists fail for them, so only the first user's answers could fill theirs.
    void signInNextUser() {
        harness.server().route("POST", "/account/login/", FakeResponse::json(kToken));
        harness.server().route("GET", "/account/user/profile/", FakeResponse::json(kProfile));
        harness.server().route("GET", "/activity/main/", FakeResponse::json(homeAreas(kNextUsersActivity)));
        harness.server().route("GET", "/message/", FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
        harness.server().route("POST", "/oauth2/access_token/", FakeResponse::json(R"({"meta": {"code": 500}})", 500));
        for (const char* path : {"/friend/", "/setting/", "/friend/group/", "/group/", "/account/user/followed/"}) {
            harness.server().route("GET", path, FakeResponse::json(R"({"meta": {"code": 500}})", 500));
        }
        ASSERT_NO_FATAL_FAILURE(logInAgainAndStart());
        ASSERT_EQ(GlobalData::sharedInstance().user()->id, kNextUser);
    }

    // The next user's own row, and nothing else, in their outbox.
    std::vector<std::string> nextUsersOutbox() {
        std::vector<std::string> keys;
        for (const auto& item : store().getAllItemsFromTable(QVDBManager::kPublishTaskTable)) {
            keys.push_back(item.itemId);
        }
        return keys;
    }

    LRSKeyValueStore& store() {
        std::shared_ptr<LRSKeyValueStore> open = QVDBManager::sharedInstance().dbStore();
        EXPECT_NE(open, nullptr);
        return *open;
    }

    static bool expiryAlertShows() {
        for (const auto& alert : UIAlertView::visibleAlerts()) {
            if (alert->message() == "ALERT_TOKEN_EXPIRE") {
                return true;
            }
        }
        return false;
    }

    // Something of the first user has reached the next one.
    bool firstUserReachedTheNext() {
        GlobalData& global = GlobalData::sharedInstance();
        const std::shared_ptr<QVToken> token = global.token();
        return global.user()->id != kNextUser || !global.logined.get() || !token ||
               token->access_token != "fresh-token" || expiryAlertShows() ||
               QVContactsManager::sharedInstance().getFriendByID(kFirstUsersFriend) != nullptr ||
               !QVChatsManager::sharedInstance().getConversations().empty() ||
               QVPublishManager::sharedInstance().getPublishArray().count() > 1;
    }

    void expectNothingOfTheFirstUser() {
        GlobalData& global = GlobalData::sharedInstance();
        EXPECT_EQ(global.user()->id, kNextUser);
        EXPECT_TRUE(global.logined.get());
        ASSERT_NE(global.token(), nullptr);
        EXPECT_EQ(global.token()->access_token, "fresh-token");
        EXPECT_FALSE(expiryAlertShows());
        EXPECT_EQ(QVContactsManager::sharedInstance().getFriendByID(kFirstUsersFriend), nullptr);
        EXPECT_TRUE(QVChatsManager::sharedInstance().getConversations().empty());
        EXPECT_EQ(store().getAllItemsCountFromTable(QVDBManager::kFriendsTable), 0);
        EXPECT_EQ(store().getAllItemsCountFromTable(QVDBManager::kConversationTable), 0);
        EXPECT_FALSE(store().getStringById(std::to_string(kFirstUsersPost), QVDBManager::kPublishTable));
        EXPECT_EQ(nextUsersOutbox(), std::vector<std::string>{std::to_string(kNextUsersPost)});
        const auto listed = QVPublishManager::sharedInstance().getPublishArray().allObjects();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]->id, kNextUsersPost);
        for (const auto& request : harness.server().requests()) {
            EXPECT_FALSE(request.path == "/publish/" &&
                         request.headers.value("Authorization").find("fresh-token") != std::string::npos)
                << "the first user's post was sent as the next user";
        }
        EXPECT_EQ(UIWindow::keyWindow()->findViewOfType<ToastView>(), nullptr)
            << UIWindow::keyWindow()->findViewOfType<ToastView>()->message();
    }

    // The next user's home areas, and no first user's.
    static bool homeShowsOnly(std::int64_t activityID) {
        const std::shared_ptr<const QVHomePageData> data = HomePageManager::sharedInstance().getAreaData();
        return data && data->activity_you_like.size() == 1 && data->activity_you_like[0]->id == activityID;
    }

    // The screens that lived through the logout show the next user: the home tab has refreshed
    // with their areas, the Me tab shows them.
    void expectTheNextUsersScreens() {
        ViewController& main = harness.mainScreen();
        HomePageViewController* home = main.homePageViewController();
        ASSERT_NE(home, nullptr);
        EXPECT_TRUE(harness.runUntil([&] {
            return homeShowsOnly(kNextUsersActivity) && home->guessView() && !home->pullToRefreshView()->isAnimating();
        })) << "the next user's home did not refresh";
        main.tabItem(ViewController::kSetTabTag)->tap();
        FriendsHomePageViewController* me = main.meViewController();
        ASSERT_NE(me, nullptr);
        EXPECT_TRUE(harness.runUntil([&] { return me->nicknameLable()->text().starts_with("小雨"); }))
            << me->nicknameLable()->text();
        EXPECT_EQ(me->user()->id, kNextUser);
        EXPECT_TRUE(me->selfConfigureBtn());
    }

    // --- Where the first user's work waits ---

    void holdTokenRefresh() {
        harness.server().route(
            "POST", "/oauth2/access_token/",
            held(FakeResponse::json(
                R"({"access_token": "first-refreshed", "refresh_token": "r", "token_type": "Bearer", "expires_in": 2592000})")));
        launchFirstUser(AppHarness::TokenRefresh::Due);
        ASSERT_TRUE(harness.runUntil([&] { return asked("POST", "/oauth2/access_token/"); }));
    }

    void holdDatabaseLoad() {
        pauseAtLogLine("Publish task DB load begin");
        launchFirstUser();
        ASSERT_TRUE(harness.runUntil([&] { return paused(); }));
    }

    // The outbox's rows read, with the store taken, before they are handed on.
    void holdOutboxRead() {
        leaveInOutbox(kFirstUser, kFirstUsersPost);
        pauseAtLogLine("outbox: 1 unsent posts read");
        launchFirstUser();
        ASSERT_TRUE(harness.runUntil([&] { return paused(); }));
    }

    void holdHomeRefresh() {
        harness.server().route("GET", "/activity/main/", held(FakeResponse::json(homeAreas(kFirstUsersActivity))));
        launchAndStartFirstUser();
        ASSERT_TRUE(harness.runUntil([&] { return asked("GET", "/activity/main/"); }));
        ASSERT_TRUE(harness.mainScreen().homePageViewController()->pullToRefreshView()->isAnimating());
    }

    // The start-up's and the Me tab's own.
    void holdMeTabsProfileFetch() {
        harness.server().route("GET", "/account/user/profile/",
                               held(FakeResponse::json(R"({"meta": {"code": 200}, "data": {"id": 42, "nickname": "first"}})")));
        launchAndStartFirstUser();
        harness.mainScreen().tabItem(ViewController::kSetTabTag)->tap();
        ASSERT_NE(harness.mainScreen().meViewController(), nullptr);
        ASSERT_TRUE(harness.runUntil([&] { return requestsTo("/account/user/profile/").size() == 2; }));
    }

    void holdFirstRequests() {
        harness.server().route("GET", "/friend/", held(FakeResponse::json(kFirstUsersFriends)));
        launchFirstUser();
        ASSERT_TRUE(harness.runUntil([&] { return asked("GET", "/friend/"); }));
    }

    void holdDrain() {
        harness.server().route("GET", "/message/", held(FakeResponse::json(kFirstUsersMessages)));
        launchAndStartFirstUser();
        registerFirstUsersPushClient();
        ASSERT_TRUE(harness.runUntil([&] { return asked("GET", "/message/"); }));
    }

    void holdUpload() {
        harness.server().route("POST", "/file/upload/",
                               held(FakeResponse::json(R"({"meta":{"code":200},"data":[{"id":-1,"url":")" +
                                                       harness.server().baseURL() + R"(/store/1?sig=1"}]})")));
        harness.server().routeUpload("/store/1");
        harness.server().route("POST", "/publish/", FakeResponse::json(R"({"meta":{"code":200},"data":{"id":1}})"));
        launchAndStartFirstUser();
        std::shared_ptr<QVPublishAtom> blog = post(kFirstUsersPost);
        blog->media_files = std::vector{picture()};
        QVPublishManager::sharedInstance().publish(blog);
        ASSERT_TRUE(harness.runUntil([&] { return asked("POST", "/file/upload/"); }));
    }

    void holdOutboxResend() {
        harness.server().route("POST", "/publish/", held(FakeResponse::json(R"({"meta":{"code":200},"data":{"id":1}})")));
        leaveInOutbox(kFirstUser, kFirstUsersPost);
        launchAndStartFirstUser();
        QVPublishManager& outbox = QVPublishManager::sharedInstance();
        ASSERT_TRUE(harness.runUntil([&] { return outbox.getPublishArray().count() == 1; }));
        const std::shared_ptr<QVPublishAtom> unsent = outbox.getPublishArray().objectAtIndex(0);
        unsent->publishState.set(1);
        outbox.realPublish(unsent);
        ASSERT_TRUE(harness.runUntil([&] { return asked("POST", "/publish/"); }));
    }

    // The first user's client, registered; the logout stops it.
    void holdRegisteredPushClient() {
        launchAndStartFirstUser();
        registerFirstUsersPushClient();
    }

    // Refused as the token it carries has gone, as after an expiry alert; sent by the logout.
    void holdLogoutsOwnRequest() {
        harness.server().route("POST", "/account/logout/", held(FakeResponse::json(R"({"meta": {"code": 401}})", 401)));
        launchAndStartFirstUser();
        registerFirstUsersPushClient();
    }

    // The network goes and comes back while nobody is signed in: no client is made for nobody.
    void networkBackOnTheLoginScreen() {
        const std::size_t made = harness.push().clientsMade();
        Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
        harness.world().loop().pump();
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        ASSERT_TRUE(harness.runUntil([&] {
            return harness.world().logContains("push client not started: nobody is signed in") ||
                   harness.push().clientsMade() > made;
        }));
        EXPECT_EQ(harness.push().clientsMade(), made) << "a client made while signed out";
        EXPECT_EQ(harness.push().current(), nullptr);
    }

    // The next sign-in's own client registers, and a message to the next user arrives through
    // it: stored, listed, and the Messages tab lit.
    void nextUsersMessageArrives() {
        testing::FakePushClient* client = harness.push().current();
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->identity().has_value()) << "the identifier the logout made";
        client->reportClientID(*client->identity());
        ASSERT_TRUE(harness.runUntil([] { return QVChatsManager::sharedInstance().pusherStatus.get() == 2; }));
        const nlohmann::json message = {{"msg_id", "7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"},
                                        {"sender", {{"id", kNextUsersFriend}, {"nickname", "next's friend"}}},
                                        {"receiver_id", kNextUser},
                                        {"type", 0},
                                        {"content_type", 0},
                                        {"text", "for the next user"},
                                        {"send_time", "2026-12-13T09:00:00"}};
        ASSERT_TRUE(client->deliverPayload(nlohmann::json{{"type", 0}, {"data", message}}.dump()));
        ViewController& main = harness.mainScreen();
        EXPECT_TRUE(harness.runUntil([] { return QVChatsManager::sharedInstance().getConversations().size() == 1; }));
        EXPECT_TRUE(harness.runUntil([] { return QVChatsManager::sharedInstance().unReadMsgCount.get() == 1; }));
        EXPECT_TRUE(harness.runUntil([&] { return main.tabItem(ViewController::kMsgTabTag)->redPointImageView() != nullptr; }))
            << "the Messages tab is not lit";
        EXPECT_EQ(store().getAllItemsCountFromTable(QVDBManager::kConversationTable), 1);
    }

    void letTheFirstUsersWorkGo() {
        pause->open();
        harness.server().release();
    }

private:
    const std::shared_ptr<testing::AnswerPause> pause = std::make_shared<testing::AnswerPause>();
    const std::shared_ptr<std::string> pausedAt = std::make_shared<std::string>();
};

TEST_P(SignInHandOverTest, NothingOfTheFirstUserReachesTheNext) {
    // The next user left a post unsent on this phone before.
    leaveInOutbox(kNextUser, kNextUsersPost);
    (this->*GetParam().hold)();
    if (HasFatalFailure()) {
        return;
    }
    logOut();
    if (HasFatalFailure()) {
        return;
    }
    if (GetParam().onTheLoginScreen) {
        (this->*GetParam().onTheLoginScreen)();
        if (HasFatalFailure()) {
            return;
        }
    }
    signInNextUser();
    if (HasFatalFailure()) {
        return;
    }

    letTheFirstUsersWorkGo();
    ASSERT_TRUE(harness.runUntil([&] {
        return harness.world().logContains(GetParam().stopped) || firstUserReachedTheNext();
    })) << GetParam().name;
    harness.world().loop().pump();
    expectNothingOfTheFirstUser();
    expectTheNextUsersScreens();
    if (GetParam().nextSignInWorks) {
        (this->*GetParam().nextSignInWorks)();
    }
}

const WaitingPoint kWaitingPoints[] = {
    {"the start-up's token refresh", &SignInHandOverTest::holdTokenRefresh, "/oauth2/access_token/ dropped"},
    {"the start-up's database load, at the outbox", &SignInHandOverTest::holdDatabaseLoad, "post-login step stopped"},
    {"inside the outbox read", &SignInHandOverTest::holdOutboxRead, "stored outbox dropped"},
    {"the start-up's first requests", &SignInHandOverTest::holdFirstRequests, "GET /friend/ dropped"},
    {"a drain of the service's queue", &SignInHandOverTest::holdDrain, "GET /message/ dropped"},
    {"an upload", &SignInHandOverTest::holdUpload, "POST /file/upload/ dropped"},
    {"the outbox's resend", &SignInHandOverTest::holdOutboxResend, "POST /publish/ dropped"},
    {"the logout's own request", &SignInHandOverTest::holdLogoutsOwnRequest, "POST /account/logout/ dropped"},
    {"the home tab's refresh", &SignInHandOverTest::holdHomeRefresh, "GET /activity/main/ dropped"},
    {"the Me tab's profile fetch", &SignInHandOverTest::holdMeTabsProfileFetch, "GET /account/user/profile/ dropped"},
    {"a client made while signed out", &SignInHandOverTest::holdRegisteredPushClient,
     "push client not started: nobody is signed in", &SignInHandOverTest::networkBackOnTheLoginScreen,
     &SignInHandOverTest::nextUsersMessageArrives},
};

INSTANTIATE_TEST_SUITE_P(Wherever, SignInHandOverTest, ::testing::ValuesIn(kWaitingPoints),
                         [](const auto& info) { return testing::caseName(info.param.name); });

}  // namespace
}  // namespace quelto
