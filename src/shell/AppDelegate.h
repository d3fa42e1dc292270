#pragma once
// The application delegate: brings the services up in a fixed order when launching has
// finished, gives the window its navigation stack with the main screen as its root, and
// answers the platform's callbacks (device token, remote notifications, background and
// foreground, URLs opened by other apps). It shows nothing itself. Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/Clock.h"

namespace quelto {

class LaunchRoute;
class UINavigationController;
class UIWindow;
class ViewController;

class AppDelegate {
public:
    // What the app was launched with.
    struct LaunchOptions {
        std::optional<std::string> url = std::nullopt;
        // The remote notification's payload, as the system gives it; may be null.
        std::shared_ptr<const nlohmann::json> remoteNotification = nullptr;
    };

    // How long the launch waits for the first reachability status before going on.
    static constexpr std::chrono::seconds kReachabilityWait{5};
    // The push client is restarted when the app was in the background at least this long.
    static constexpr std::chrono::seconds kPushRestartInterval{120};

    AppDelegate();
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    bool applicationDidFinishLaunchingWithOptions(const LaunchOptions& options);
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate() {}
    bool applicationOpenURL(const std::string& url, const std::string& sourceApplication);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& deviceToken);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error);
    void applicationDidReceiveRemoteNotification(const nlohmann::json& userInfo);
    void applicationDidReceiveRemoteNotificationFetchCompletionHandler(const nlohmann::json& userInfo);

    void registerRemoteNotification();

    // An address of the app's own routes: while someone is signed in the route's broadcast goes
    // out at once, for the main screen to open it; otherwise it becomes the startup task. False
    // for any other address.
    bool handleStartupFromURL(const std::string& url);
    // Records the startup task that the alert of a push payload's "aps" dictionary selects;
    // nothing for an alert without a known loc-key.
    void handleStartupFromNotification(const nlohmann::json& aps);

    // The token's hexadecimal digits from its description: angle brackets and spaces removed.
    static std::string deviceTokenText(const std::string& description);

    UIWindow* window() const { return window_.get(); }
    const std::shared_ptr<UINavigationController>& nav() const { return nav_; }
    ViewController* mainScreen() const;
    std::optional<Date> appEnterBackgroundDate() const { return appEnterBackgroundDate_; }

private:
    void waitForFirstReachabilityStatus();
    void restoreSignIn();
    void handOffLaunchOptions(const LaunchOptions& options);
    static void recordStartupTask(const LaunchRoute& route);
    static void postRouteBroadcast(const LaunchRoute& route);
    void recordNotificationTask(const nlohmann::json& userInfo);
    void limitImageDownloader();
    void makeRootNavigation();
    void setupBarAppearance();
    void configureSocialShare();
    void configurePushService();
    void startAnalyticsOnProduction();

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UINavigationController> nav_;
    std::optional<Date> appEnterBackgroundDate_;
};

}  // namespace quelto
