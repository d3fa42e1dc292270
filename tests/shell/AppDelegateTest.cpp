/*
 * Runs the app through its delegate and checks what launching, opened URLs, moves to the
 * background and back, and remote notifications do to the services and the push client. Tests that
 * need the app create their own AppHarness and launch it first; a sign-in has to be saved before
 * the launch to count. The results are then read from the services' shared instances. Time passes
 * only as the tests advance the harness's clock, which lets them step right up to the limit for
 * restarting the push client.
 */
#include <gtest/gtest.h>

#include "chat/QVChatsManager.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "services/CrashReporter.h"
#include "services/MapService.h"
#include "services/RemoteNotifications.h"
#include "services/SocialShareService.h"
#include "services/UIApplication.h"
#include "services/UsageAnalytics.h"
#include "shell/AppDelegate.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::AppHarness;

TEST(AppDelegateTest, LaunchBringsTheServicesUpWithTheSettingsKeys) {
    AppHarness harness;
    harness.launch();
    const AppSettings::ServiceKeys& keys = AppSettings::sharedInstance().serviceKeys;
    // Without this guard, missing settings would let the comparisons below pass by matching empty
    // with empty.
    ASSERT_FALSE(keys.shareAppKey.empty());

    EXPECT_TRUE(CrashReporter::sharedInstance().isStarted());
    AppDelegate& app = harness.app();
    EXPECT_TRUE(app.window()->isKeyWindow());
    EXPECT_NE(app.mainScreen(), nullptr);
    EXPECT_EQ(app.nav()->navigationBar().barTintColor(), UIColor::fromRGB(46, 183, 144));
    EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle(), UIStatusBarStyle::LightContent);
    EXPECT_EQ(RemoteNotifications::sharedInstance().registeredTypes(), 7);
    EXPECT_TRUE(RemoteNotifications::sharedInstance().isRegisteredForRemoteNotifications());

    const SocialShareService::Configuration& share = SocialShareService::sharedInstance().configuration();
    EXPECT_EQ(share.appKey, keys.shareAppKey);
    EXPECT_EQ(share.wechatAppID, keys.wechatAppID);
    EXPECT_EQ(share.qqAppID, keys.qqAppID);
    EXPECT_EQ(share.wechatMessageType, 0);
    EXPECT_TRUE(share.qqWebAuthorisationAllowed);
    EXPECT_TRUE(MapService::sharedInstance().isStarted());
    // A test service: analytics stays off, and no key reached the log.
    EXPECT_FALSE(UsageAnalytics::sharedInstance().settings().has_value());
    EXPECT_FALSE(harness.world().logContains(keys.wechatAppSecret));
}

TEST(AppDelegateTest, OpenURLGoesToTheSocialShareService) {
    AppHarness harness;
    harness.launch();
    const AppSettings::ServiceKeys& keys = AppSettings::sharedInstance().serviceKeys;
    // The URLs are put together from the configured app IDs, so the service has to recognise its
    // own schemes. An ordinary web address is nobody's callback and is turned down.
    EXPECT_TRUE(harness.app().applicationOpenURL(keys.wechatAppID + "://oauth?code=1", "com.tencent.xin"));
    EXPECT_TRUE(harness.app().applicationOpenURL("tencent" + keys.qqAppID + "://qzapp", "com.tencent.mqq"));
    EXPECT_FALSE(harness.app().applicationOpenURL("https://example.com/", "x"));
}

TEST(AppDelegateTest, DeviceTokenTextDropsBracketsAndSpaces) {
    EXPECT_EQ(AppDelegate::deviceTokenText("<0a1b2c3d 4e5f6071 8293a4b5>"), "0a1b2c3d4e5f60718293a4b5");
    // The description of the raw bytes is turned into text and back into plain digits. The final
    // byte 0x01 must keep its leading zero, giving ten digits for five bytes.
    EXPECT_EQ(AppDelegate::deviceTokenText(RemoteNotifications::description({0xde, 0xad, 0xbe, 0xef, 0x01})),
              "deadbeef01");
    // Brackets with nothing between them give an empty text, not an error.
    EXPECT_EQ(AppDelegate::deviceTokenText("<>"), "");
}

TEST(AppDelegateTest, ForegroundAfter119SecondsChangesNothingAndAfter120RestartsThePushClient) {
    AppHarness harness;
    harness.saveSignIn(42, "token-1");
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    GlobalData::sharedInstance().setDeviceToken("feed");
    // Connected, so the push client's watch leaves it alone.
    harness.server().route("POST", "/setting/push/", testing::FakeResponse::json(R"({"meta": {"code": 200}})"));
    harness.server().route("GET", "/message/", testing::FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
    ASSERT_NE(harness.push().current(), nullptr);
    // The reported client ID starts the registration with the server. Status 2 is waited for
    // below, which is why the routes are set before this line.
    harness.push().current()->reportClientID("client-1");
    ASSERT_TRUE(harness.runUntil([] { return QVChatsManager::sharedInstance().pusherStatus.get() == 2; }));
    // Launching has already made a client, so restarts are counted from here.
    const std::size_t made = harness.push().clientsMade();
    AppDelegate& app = harness.app();
    // A badge other than zero, so that the zero below shows it was cleared on entering the
    // background.
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(3);

    app.applicationDidEnterBackground();
    EXPECT_EQ(UIApplication::sharedApplication().applicationIconBadgeNumber(), 0);
    harness.world().clock().advance(std::chrono::seconds{119});
    app.applicationWillEnterForeground();
    EXPECT_EQ(harness.push().clientsMade(), made);
    ASSERT_NE(harness.push().current(), nullptr);
    // The last token this client was given is the empty one, not "feed": coming back after 119
    // seconds registered nothing.
    EXPECT_EQ(harness.push().current()->tokens().back(), "");

    app.applicationDidEnterBackground();
    // The time counts from the latest move to the background. The 119 seconds before don't add up
    // with these, so exactly 120 is already enough.
    harness.world().clock().advance(std::chrono::seconds{120});
    app.applicationWillEnterForeground();
    EXPECT_EQ(harness.push().clientsMade(), made + 1);
    ASSERT_NE(harness.push().current(), nullptr);
    // The whole list is compared: the new client got the device token once and nothing else.
    EXPECT_EQ(harness.push().current()->tokens(), std::vector<std::string>{"feed"});
}

TEST(AppDelegateTest, ForegroundWhileSignedOutOnlyStopsThePushClient) {
    AppHarness harness;
    harness.launch();
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // Registering an empty token while signed out gives the return to the foreground something to
    // leave in its stopped state.
    chats.registerTokenToGeTui("");
    harness.app().applicationDidEnterBackground();
    // Far past the 120 seconds that restart the client for a signed-in user, so only the absence
    // of a sign-in can explain that none is running.
    harness.world().clock().advance(std::chrono::seconds{600});
    harness.app().applicationWillEnterForeground();
    EXPECT_EQ(harness.push().current(), nullptr);
    EXPECT_EQ(chats.pusherStatus.get(), 0);
}

TEST(AppDelegateTest, RemoteNotificationsClearTheBadgeAndAreNotLoggedWhole) {
    AppHarness harness;
    harness.launch();
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(5);
    // The message key and its argument stand in the same payload, so the checks below can tell a
    // log of the key from a log of the whole payload.
    const auto payload = nlohmann::json::parse(
        R"({"aps": {"alert": {"loc-key": "NEW_MESSAGE_FORMAT", "loc-args": ["secret text"]}}})");
    harness.app().applicationDidReceiveRemoteNotificationFetchCompletionHandler(payload);
    EXPECT_EQ(UIApplication::sharedApplication().applicationIconBadgeNumber(), 0);
    // The key only names a kind of message and may be logged; its arguments carry the message's
    // own text and must not be.
    EXPECT_TRUE(harness.world().logContains("NEW_MESSAGE_FORMAT"));
    EXPECT_FALSE(harness.world().logContains("secret text"));
}

}  // namespace
}  // namespace quelto
