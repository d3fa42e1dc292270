#pragma once
// The application object of one application context: the icon badge, local notifications,
// background tasks, the status bar, opening URLs and ending the process.
//
// Whether a URL can be opened depends on its scheme: the system's own (http, https, tel, sms)
// always, an app's ("weixin", "mqq") when that app is installed. The installed apps are a
// setting of the stand-in: none until told (the run program installs WeChat and QQ).
//
// Opening a URL goes through an opener and ending the process through a terminator, both
// replaceable. Each URL opened is recorded and broadcast (the terminal prints it); the default
// opener does nothing more, and a desktop build may install spawningOpener, which starts a
// program with the URL as its one argument (never through a shell). The default terminator
// ends the process the way quit does: it stops the main run loop and keeps the status for
// main(), which returns it once the context has closed its workers; ending at once (std::exit)
// would destroy what running workers still use. Tests install a terminator to see the exit
// without ending the test process.
// The lifecycle methods post the platform's broadcasts (ApplicationNotifications.h).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/UILocalNotification.h"

namespace quelto {

class UIWindow;

using UIBackgroundTaskIdentifier = std::uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

enum class UIApplicationState { Active, Inactive, Background };
enum class UIStatusBarStyle { Default, LightContent };
enum class UIInterfaceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class UIApplication {
public:
    using Opener = std::function<bool(const std::string& url)>;
    using Terminator = std::function<void(int status)>;

    UIApplication();

    static UIApplication& sharedApplication();

    // Active until the app enters the background, and again when it returns.
    UIApplicationState applicationState() const;

    int applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(int number);

    // A notification due now (or already) shows at once: the stand-in broadcasts it
    // (UIApplicationDidShowLocalNotificationNotification); one due later never shows here.
    void scheduleLocalNotification(const UILocalNotification& notification);
    void presentLocalNotificationNow(const UILocalNotification& notification);
    void cancelAllLocalNotifications();
    std::vector<UILocalNotification> scheduledLocalNotifications() const;
    // Notifications presented at once, for tests.
    std::vector<UILocalNotification> presentedLocalNotifications() const;

    // Background tasks. The expiry handler must end its task. Safe from any thread; handlers
    // run without a lock held.
    UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(UIBackgroundTaskIdentifier task);
    // The system's background time ran out: every running task's expiry handler is called.
    void expireBackgroundTasks();
    std::size_t backgroundTaskCount() const;

    UIStatusBarStyle statusBarStyle() const;
    void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
    UIInterfaceOrientation statusBarOrientation() const;
    void setStatusBarOrientation(UIInterfaceOrientation orientation);

    UIWindow* keyWindow() const;

    // Whether the screen is kept from dimming and locking (while a voice clip plays).
    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);

    bool canOpenURL(const std::string& url) const;
    // The URL schemes of the apps installed on the device, in lower case.
    std::set<std::string> installedAppSchemes() const;
    void setInstalledAppSchemes(std::set<std::string> schemes);

    bool openURL(const std::string& url);
    void setOpener(Opener opener);
    std::vector<std::string> openedURLs() const;
    // An opener that runs `program` with the URL as its argument, without a shell.
    static Opener spawningOpener(std::string program);

    // Ends the process with `status` through the terminator; the default one returns at once,
    // and the main run loop stops once the task running now has returned.
    void exitProcess(int status);
    // None: the default terminator.
    void setTerminator(Terminator terminator);
    // The status the default terminator was asked to end with, for main() to return.
    std::optional<int> requestedExitStatus() const;

    // The system's lifecycle events, as broadcasts.
    void enterBackground();
    void enterForeground();
    void receiveMemoryWarning();

private:
    void setState(UIApplicationState state);
    // Stops the context's main run loop and keeps the status.
    Terminator stoppingTerminator();
    void showLocalNotification(const UILocalNotification& notification);

    mutable std::mutex mutex_;
    UIApplicationState state_ = UIApplicationState::Active;
    int badge_ = 0;
    bool idleTimerDisabled_ = false;
    std::vector<UILocalNotification> scheduled_;
    std::vector<UILocalNotification> presented_;
    UIBackgroundTaskIdentifier nextTask_ = 1;
    std::map<UIBackgroundTaskIdentifier, std::function<void()>> tasks_;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyle::Default;
    UIInterfaceOrientation orientation_ = UIInterfaceOrientation::Portrait;
    std::set<std::string> installedAppSchemes_;
    Opener opener_;
    std::vector<std::string> openedURLs_;
    Terminator terminator_;
    std::optional<int> requestedExitStatus_;
};

}  // namespace quelto
