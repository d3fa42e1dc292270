// A logout while the post-login step loads the database: the step holds at the end of the load
// while the app logs the first user out (and, in the second case, the next user signs in
// before the first user's answers come). Whatever the step would still have asked for belongs
// to the ended sign-in: nothing of the first user reaches the signed-out state or the next
// user.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "account/AccountScreensFixture.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "services/CrashReporter.h"
#include "support/AnswerPause.h"
#include "ui/UIAlertView.h"

namespace quelto {
namespace {

constexpr std::int64_t kFirstUser = 42;
constexpr std::int64_t kFirstUsersFriend = 4201;
constexpr std::int64_t kFriendRecord = 1;

class LogoutDuringStartupTest : public AccountScreensTest {
protected:
    LogoutDuringStartupTest() {
        // Shared with the sink, which the waiting thread holds while it waits.
        harness.world().context().setLogSink([pause = pause](std::string_view line) {
            CrashReporter::sharedInstance().log(line);
            if (line.find("DBOperation OVER") != std::string_view::npos) {
                pause->arriveAndWait();
            }
        });
    }
    ~LogoutDuringStartupTest() override { pause->open(); }

    // What the server says to the first user's step: their profile, a friend, quiet hours, and
    // a 401 for the friend groups (their token has gone with the logout).
    void routeFirstUsersAnswers(bool held) {
        const auto route = [&](const char* path, FakeResponse response) {
            response.held = held;
            harness.server().route("GET", path, response);
        };
        route("/account/user/profile/",
              FakeResponse::json(R"({"meta": {"code": 200}, "data": {"id": 42, "nickname": "first",
                  "icon_url": "first.png", "openid": "first-openid", "phone_account": "13800138000"}})"));
        route("/friend/", FakeResponse::json(
                              R"({"meta": {"code": 200}, "data": [{"id": 1, "status": 0,
                                  "friend": {"id": 4201, "nickname": "first's friend", "friend_status": 0}}]})"));
        route("/setting/", FakeResponse::json(R"({"meta": {"code": 200}, "data": {"out_app": false,
                              "disturb_mode": true, "no_alert_start": "T23:00:00", "no_alert_end": "T07:00:00"}})"));
        route("/friend/group/", FakeResponse::json(R"({"meta": {"code": 401}})", 401));
    }

    // Launches signed in as the first user and logs out through the app while the step holds
    // at the end of its database load; then lets the step go on.
    void logOutWhileTheDatabaseLoads() {
        harness.saveSignIn(kFirstUser, "token-1");
        harness.launch();
        ASSERT_TRUE(harness.runUntil([&] { return pause->reached(); }));
        NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
        pause->open();
    }

    // The step asked for nothing of the first user: it stopped before its requests (they wait
    // for the database load) and none reached the server, or each was cancelled before it went.
    bool stepAskedForNothing() {
        bool everyOneDropped = true;
        bool noneWent = true;
        for (const char* path : kStepsPaths) {
            everyOneDropped = everyOneDropped && harness.world().logContains(
                                                     std::string("GET ") + path +
                                                     " cancelled: not sent, asked for by a sign-in that has ended");
            noneWent = noneWent && requestsTo(path).empty();
        }
        stoppedBeforeAsking_ = stoppedBeforeAsking_ ||
                               (noneWent && harness.world().logContains("post-login step stopped"));
        return stoppedBeforeAsking_ || everyOneDropped;
    }

    bool firstUserCameBack() {
        QVContactsManager& people = QVContactsManager::sharedInstance();
        return GlobalData::sharedInstance().user()->id == kFirstUser ||
               people.getFriendByID(kFirstUsersFriend) != nullptr ||
               !people.getPendingFriends().empty();
    }

    void expectNothingOfTheFirstUser() {
        const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
        EXPECT_NE(user->id, kFirstUser);
        EXPECT_NE(user->icon_url, "first.png");
        EXPECT_NE(user->openid, "first-openid");
        EXPECT_NE(user->noDisturbState, true);
        EXPECT_EQ(QVContactsManager::sharedInstance().getFriendByID(kFirstUsersFriend), nullptr);
        EXPECT_TRUE(QVContactsManager::sharedInstance().getPendingFriends().empty());
        EXPECT_TRUE(alertsWithMessage("ALERT_TOKEN_EXPIRE").empty());
    }

    static std::vector<std::shared_ptr<UIAlertView>> alertsWithMessage(const std::string& message) {
        std::vector<std::shared_ptr<UIAlertView>> found;
        for (const auto& alert : UIAlertView::visibleAlerts()) {
            if (alert->message() == message) {
                found.push_back(alert);
            }
        }
        return found;
    }

    static constexpr const char* kStepsPaths[] = {"/account/user/profile/", "/friend/", "/group/",
                                                  "/friend/group/", "/account/user/followed/", "/setting/"};
    const std::shared_ptr<testing::AnswerPause> pause = std::make_shared<testing::AnswerPause>();
    bool stoppedBeforeAsking_ = false;
};

TEST_F(LogoutDuringStartupTest, TheSignedOutStateKeepsNothingOfTheStepsAnswers) {
    routeFirstUsersAnswers(false);
    logOutWhileTheDatabaseLoads();
    ASSERT_TRUE(harness.runUntil([&] { return stepAskedForNothing() || firstUserCameBack(); }));
    harness.world().loop().pump();

    expectNothingOfTheFirstUser();
    EXPECT_FALSE(GlobalData::sharedInstance().logined.get());
    GlobalData::sharedInstance().readCurrentUserInformation();  // what the next start finds
    EXPECT_NE(GlobalData::sharedInstance().user()->id, kFirstUser);
}

TEST_F(LogoutDuringStartupTest, TheNextUserGetsNothingOfTheFirstUsersStep) {
    routeFirstUsersAnswers(true);
    logOutWhileTheDatabaseLoads();
    // Dropped, or (were they sent) waiting on the server until the next user has signed in.
    ASSERT_TRUE(harness.runUntil([&] { return stepAskedForNothing() || !requestsTo("/setting/").empty(); }));

    // The next user's own lists fail, so only the first user's answers could fill them.
    harness.server().route("POST", "/account/login/", FakeResponse::json(kToken));
    harness.server().route("GET", "/account/user/profile/", FakeResponse::json(kProfile));
    for (const char* path : {"/friend/", "/setting/", "/friend/group/"}) {
        harness.server().route("GET", path, FakeResponse::json(R"({"meta": {"code": 500}})", 500));
    }
    auto* login = dynamic_cast<AccountViewController*>(harness.topScreen());
    ASSERT_NE(login, nullptr);
    logIn(*login, kPhone, kPassword);
    ASSERT_TRUE(harness.runUntilStarted());
    ASSERT_EQ(GlobalData::sharedInstance().user()->id, 77);

    harness.server().release();
    ASSERT_TRUE(harness.runUntil([&] { return stepAskedForNothing() || firstUserCameBack(); }));
    harness.world().loop().pump();

    expectNothingOfTheFirstUser();
    EXPECT_EQ(GlobalData::sharedInstance().user()->id, 77);
    EXPECT_TRUE(GlobalData::sharedInstance().logined.get());
    EXPECT_EQ(QVDBManager::sharedInstance().dbStore()->getStringById(std::to_string(kFriendRecord),
                                                                      QVDBManager::kFriendsTable),
              std::nullopt);
}

}  // namespace
}  // namespace quelto
