// The app's own addresses and push alerts as startup tasks: which address is a route, what a
// route records or broadcasts, which loc-key selects which task.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "publishing/QVPublishAtom.h"
#include "services/SocialShareService.h"
#include "shell/LaunchRoute.h"
#include "shell/StartupTask.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"

namespace quelto {
namespace {

using testing::AppHarness;
using Kind = LaunchRoute::Kind;

// One row of the parse table. When `kind` is empty the address must give no route at all, and
// `idText` and `id` are then not compared, so those rows just fill them with "" and 0.
struct RouteCase {
    std::string address;
    std::optional<Kind> kind;  // none: no route
    // The id as text after percent-decoding: `id=%31%32` is expected here as "12".
    std::string idText;
    // The id as a number, or 0 when a route is accepted with a textual id, such as a user's shared
    // link or the page name of a `me` address.
    std::int64_t id;
};

// Parsing needs no running app, so this test stands outside the fixture and calls
// `LaunchRoute::parse` directly on each row.
TEST(LaunchRouteTest, OnlyWholeWellFormedAddressesOfTheAppAreRoutes) {
    // As long as the whole limit, so any address with this appended is over it, whatever the
    // constant is. A piece of at most 63 characters also builds the overlong user id below.
    const std::string padding(LaunchRoute::kMaxAddressLength, 'a');
    // Many rows come in pairs on either side of a rule: 9223372036854775807 is the largest signed
    // 64-bit number and passes, while one more is refused. "settings" passes and "setting" does
    // not, and "abcdefghijk" is an id for a user but not for a chat. 3000000001 and 4294967303
    // don't fit in 32 signed bits, so a narrowed id would show.
    const std::vector<RouteCase> cases = {
        {"tavrino://get/publish?id=12", Kind::Post, "12", 12},
        {"tavrino://get/group?id=3000000001", Kind::Group, "3000000001", 3000000001},
        {"tavrino://get/user?id=42", Kind::User, "42", 42},
        {"tavrino://get/chat?id=4294967303", Kind::Chat, "4294967303", 4294967303},
        {"TAVRINO://get/publish/?from=wechat&id=%31%32", Kind::Post, "12", 12},
        {"tavrino://get/publish?id=9223372036854775807", Kind::Post, "9223372036854775807", INT64_MAX},
        // A user's shared link: 11 characters or more, or a dash.
        {"tavrino://get/user?id=abcdefghijk", Kind::User, "abcdefghijk", 0},
        {"tavrino://get/user?id=5b8e-4c1a", Kind::User, "5b8e-4c1a", 0},
        {"tavrino://get/me?id=profile", Kind::Me, "profile", 0},
        {"tavrino://get/me?id=password", Kind::Me, "password", 0},
        {"tavrino://get/me?id=binding", Kind::Me, "binding", 0},
        {"tavrino://get/me?id=settings", Kind::Me, "settings", 0},
        {"tavrino://get/me?id=setting", std::nullopt, "", 0},
        {"tavrino://get/me?id=1", std::nullopt, "", 0},
        {"tavrino://get/me", std::nullopt, "", 0},
        // Other schemes, also when a route hides in their query.
        {"https://example.com/?next=tavrino://get/publish?id=12", std::nullopt, "", 0},
        {"tavrino:get/publish?id=12", std::nullopt, "", 0},
        {"wx1234://oauth?code=get/user", std::nullopt, "", 0},
        // Unknown routes.
        {"tavrino://get/publishx?id=12", std::nullopt, "", 0},
        {"tavrino://get/publish/more?id=12", std::nullopt, "", 0},
        {"tavrino://x/get/group?id=12", std::nullopt, "", 0},
        // Ids that are no positive 64-bit number.
        {"tavrino://get/publish?id=abc", std::nullopt, "", 0},
        {"tavrino://get/publish?id=12abc", std::nullopt, "", 0},
        {"tavrino://get/group?id=0", std::nullopt, "", 0},
        {"tavrino://get/group?id=-5", std::nullopt, "", 0},
        {"tavrino://get/group?id=+5", std::nullopt, "", 0},
        {"tavrino://get/publish?id=9223372036854775808", std::nullopt, "", 0},
        {"tavrino://get/publish?id=99999999999999999999999999", std::nullopt, "", 0},
        {"tavrino://get/publish?id=", std::nullopt, "", 0},
        {"tavrino://get/user?id=abc", std::nullopt, "", 0},
        {"tavrino://get/chat?id=abcdefghijk", std::nullopt, "", 0},
        {"tavrino://get/user?id=x-%26scope%3D1", std::nullopt, "", 0},
        {"tavrino://get/user?id=a-" + padding.substr(0, 63), std::nullopt, "", 0},
        // No id, two ids, junk around it.
        {"tavrino://get/publish", std::nullopt, "", 0},
        {"tavrino://get/publish?ids=12", std::nullopt, "", 0},
        {"tavrino://get/publish?id=1&id=2", std::nullopt, "", 0},
        {"tavrino://get/publish?id=12&junk", std::nullopt, "", 0},
        {"tavrino://get/publish?id=12#top", std::nullopt, "", 0},
        {"tavrino://get/publish?id=1%2", std::nullopt, "", 0},
        {"tavrino://get/publish?id=12 ", std::nullopt, "", 0},
        {"tavrino://get/publish?id=12\n", std::nullopt, "", 0},
        {"tavrino://get/publish?id=12&pad=" + padding, std::nullopt, "", 0},
    };
    for (const RouteCase& c : cases) {
        const std::optional<LaunchRoute> route = LaunchRoute::parse(c.address);
        // Both sides must agree before `*c.kind` is read below, as dereferencing an empty optional
        // is undefined. A mismatch ends the test here, so later rows are not tried; the printed
        // address tells which row it was.
        ASSERT_EQ(route.has_value(), c.kind.has_value()) << c.address;
        if (route) {
            EXPECT_EQ(route->kind, *c.kind) << c.address;
            EXPECT_EQ(route->idText, c.idText) << c.address;
            EXPECT_EQ(route->id, c.id) << c.address;
        }
    }
}

// Records broadcasts from construction on, so that a test can tell a route that was broadcast from
// one that was only stored in `GlobalData`. Each test launches the harness itself, because the
// sign-in and the launch options must be set before that.
class LaunchRoutesTest : public ::testing::Test {
protected:
    // Every route broadcast posted while the test runs, by name.
    LaunchRoutesTest() {
        for (const char* name : {ViewController::kStartFromOtherAppMessage,
                                 ViewController::kStartFromOtherAppGroupMessage, ViewController::kGoToFriendsHomePage}) {
            // The callback writes to `broadcasts` through `this`, and copies the notification so
            // that its object can be examined after the post has returned.
            observers.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& note) { broadcasts.push_back(note); }));
        }
    }

    // Declared first, so it is built before the constructor body registers observers and is
    // destroyed after the other two members.
    AppHarness harness;
    // One list for the three names, in the order of posting: an index tells which post it was, not
    // which name it had.
    std::vector<Notification> broadcasts;
    // Declared after `broadcasts`, so the tokens are destroyed before the list their callbacks
    // write to.
    std::vector<ObserverToken> observers;
};

// Runs the same three kinds of route twice, first signed out and then signed in, within one
// launch. The first half reads the result from `GlobalData`, the second from `broadcasts`.
TEST_F(LaunchRoutesTest, SignedOutARouteRecordsItsTaskAndSignedInItIsBroadcastAtOnce) {
    harness.launch();
    GlobalData& global = GlobalData::sharedInstance();
    AppDelegate& app = harness.app();

    // The id is above 2147483647, so a cut to 32 bits on its way into the post would fail the
    // check below.
    EXPECT_TRUE(app.applicationOpenURL("tavrino://get/publish?id=3000000001", "com.example.web"));
    EXPECT_EQ(global.starupTask, StartupTask::kPost);
    ASSERT_NE(global.startupPublishAtom, nullptr);
    EXPECT_EQ(global.startupPublishAtom->id, 3000000001);
    EXPECT_TRUE(app.applicationOpenURL("tavrino://get/group?id=77", ""));
    EXPECT_EQ(global.starupTask, StartupTask::kGroup);
    ASSERT_NE(global.startupGroup, nullptr);
    EXPECT_EQ(global.startupGroup->id, 77);
    EXPECT_TRUE(app.applicationOpenURL("tavrino://get/user?id=ab-cd", ""));
    EXPECT_EQ(global.starupTask, StartupTask::kUserHomePage);
    // A user route keeps its id as text, since a shared link such as "ab-cd" has no number.
    EXPECT_EQ(global.startupUserUUID, "ab-cd");
    // Each task replaced the one before; the objects of earlier routes stay.
    EXPECT_EQ(global.startupPublishAtom->id, 3000000001);
    // Also makes sure that the indexes 0 to 2 used below belong to the signed-in half alone.
    EXPECT_TRUE(broadcasts.empty());

    // The user route above left its task behind. Without this reset the later check for `kNone`
    // would fail even if the signed-in routes recorded nothing.
    global.starupTask = StartupTask::kNone;
    // Setting the flag is enough to switch the path; no login request is made.
    global.logined.set(true);
    EXPECT_TRUE(app.applicationOpenURL("tavrino://get/publish?id=12", ""));
    EXPECT_TRUE(app.applicationOpenURL("tavrino://get/group?id=13", ""));
    EXPECT_TRUE(app.applicationOpenURL("tavrino://get/user?id=14", ""));
    EXPECT_EQ(global.starupTask, StartupTask::kNone);
    // The loop is not pumped after the three calls, so each broadcast must be posted before
    // `applicationOpenURL` returns. The assertion also guards the indexing that follows.
    ASSERT_EQ(broadcasts.size(), 3u);
    // The object is a `shared_ptr` reached through a pointer, so both levels are checked before
    // the post is read.
    const auto* post = broadcasts[0].objectAs<std::shared_ptr<QVPublishAtom>>();
    ASSERT_TRUE(post && *post);
    EXPECT_EQ((*post)->id, 12);
    const auto* group = broadcasts[1].objectAs<std::shared_ptr<QVGroup>>();
    ASSERT_TRUE(group && *group);
    EXPECT_EQ((*group)->id, 13);
    // The user broadcast carries a string even when the id is a plain number: 14 arrives as "14".
    const auto* user = broadcasts[2].objectAs<std::string>();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(*user, "14");
}

TEST_F(LaunchRoutesTest, AnAddressThatIsNoRouteGoesToTheShareServiceWithALogLine) {
    harness.launch();
    // The scheme is taken from the settings, so it matches the app id in use. The code is a marker
    // that the log is searched for at the end.
    const std::string wechat = AppSettings::sharedInstance().serviceKeys.wechatAppID + "://oauth?code=SECRETCODE";
    EXPECT_TRUE(harness.app().applicationOpenURL(wechat, "com.tencent.xin"));
    // The app's own scheme with an id of 0 is no route, and the share service does not take it
    // either, so the result is false.
    EXPECT_FALSE(harness.app().applicationOpenURL("tavrino://get/publish?id=0", ""));
    EXPECT_FALSE(harness.app().applicationOpenURL("https://evil.example/?r=tavrino://get/group?id=1", ""));
    EXPECT_EQ(GlobalData::sharedInstance().starupTask, StartupTask::kNone);
    EXPECT_TRUE(harness.world().logContains("Not a route of this app: the id is not a positive 64-bit number"));
    EXPECT_TRUE(harness.world().logContains("Not a route of this app: another scheme"));
    // The address itself is never logged: a share service's return carries its codes.
    EXPECT_FALSE(harness.world().logContains("SECRETCODE"));
}

TEST_F(LaunchRoutesTest, ALaunchRouteWaitsForThePostLoginStepAlsoWhenSignedIn) {
    // Has to come before the launch, which is when the saved sign-in is read.
    harness.saveSignIn(42, "token-1");
    harness.launch({.url = "tavrino://get/group?id=9"});
    // Checked straight after the launch, without running on until the start is finished, so the
    // task is still waiting. An address opened later by a signed-in user is broadcast instead.
    EXPECT_EQ(GlobalData::sharedInstance().starupTask, StartupTask::kGroup);
    EXPECT_TRUE(broadcasts.empty());
}

struct LocKeyCase {
    // The inner `aps` value alone, not the whole payload that the app delegate receives.
    nlohmann::json aps;
    std::uint64_t task;  // kNone: the task is left as it was
};

TEST(StartupTaskTest, LocKeysSelectTheirTasks) {
    // Takes JSON and not a string, so that a key of the wrong type, such as the number 5, can be
    // tried too.
    const auto alert = [](const nlohmann::json& key) { return nlohmann::json{{"alert", {{"loc-key", key}}}}; };
    // Keys match whole and by case: the lower-case form of a known key selects nothing. The
    // numbered BACKUP keys don't share one task: 1 and 6 lead to the activity alerts, 2 to the
    // group, and 7 to none. The last rows have no usable key: a plain text alert, a missing key,
    // no alert, and an array in place of an object.
    const std::vector<LocKeyCase> cases = {
        {alert("TEXT_MESSAGE_FORMAT"), StartupTask::kChats},
        {alert("GROUP_AUDIO_MESSAGE_FORMAT"), StartupTask::kChats},
        {alert("FRIEND_INVITE_FORMAT"), StartupTask::kFriendInvite},
        {alert("FRIEND_APPROVE_FORMAT"), StartupTask::kFriendApprove},
        {alert("ACTIVITY_JOINED_FORMAT"), StartupTask::kActivityAlerts},
        {alert("BACKUP_MESSAGE1_FORMAT"), StartupTask::kActivityAlerts},
        {alert("BACKUP_MESSAGE6_FORMAT"), StartupTask::kActivityAlerts},
        {alert("BACKUP_MESSAGE2_FORMAT"), StartupTask::kGroup},
        {alert("text_message_format"), StartupTask::kNone},
        {alert("BACKUP_MESSAGE7_FORMAT"), StartupTask::kNone},
        {alert(5), StartupTask::kNone},
        {{{"alert", "你有一条新消息"}}, StartupTask::kNone},
        {{{"alert", {{"body", "x"}}}}, StartupTask::kNone},
        {{{"badge", 1}}, StartupTask::kNone},
        {nlohmann::json::array(), StartupTask::kNone},
    };
    for (const LocKeyCase& c : cases) {
        // `value_or` turns "no task" into `kNone`, so one comparison covers both kinds of row. As
        // an EXPECT, it lets the remaining rows run after a failure.
        EXPECT_EQ(StartupTask::forNotification(c.aps).value_or(StartupTask::kNone), c.task) << c.aps.dump();
    }
}

TEST_F(LaunchRoutesTest, PushAlertsRecordOnlyTheTaskNumberAtLaunchAndWhileRunning) {
    // Builds the full payload with its `aps` level, as the delegate gets it.
    const auto payload = [](const std::string& key) {
        return nlohmann::json{{"aps", {{"alert", {{"loc-key", key}}}, {"badge", 3}}}};
    };
    // Both launch options are given at once to show which of them decides the task.
    harness.launch({.url = "tavrino://get/publish?id=12",
                    .remoteNotification = std::make_shared<nlohmann::json>(payload("FRIEND_INVITE_FORMAT"))});
    GlobalData& global = GlobalData::sharedInstance();
    // The alert came after the route: its task runs, the route's post stays in its field.
    EXPECT_EQ(global.starupTask, StartupTask::kFriendInvite);
    ASSERT_NE(global.startupPublishAtom, nullptr);
    EXPECT_EQ(global.startupPublishAtom->id, 12);

    // The same handling while the app runs: the new alert's task replaces the one recorded at
    // launch.
    harness.app().applicationDidReceiveRemoteNotificationFetchCompletionHandler(payload("BACKUP_MESSAGE2_FORMAT"));
    EXPECT_EQ(global.starupTask, StartupTask::kGroup);
    // Unlike a group address, the alert brings no group object, so code that runs `kGroup` must
    // expect this field to be null.
    EXPECT_EQ(global.startupGroup, nullptr);
    // An alert without a known key changes nothing.
    harness.app().applicationDidReceiveRemoteNotificationFetchCompletionHandler({{"aps", {{"alert", "hi"}}}});
    // Here even the `aps` level is absent, and the task from the earlier alert must still stand.
    harness.app().applicationDidReceiveRemoteNotificationFetchCompletionHandler({{"payload", "x"}});
    EXPECT_EQ(global.starupTask, StartupTask::kGroup);
}

}  // namespace
}  // namespace quelto
