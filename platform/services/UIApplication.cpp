/*
 * Keeps the application's state behind one mutex and reports changes and requests as broadcasts.
 * Methods that call out, to observers, expiry handlers, the opener or the terminator, first store
 * or copy what they need under the lock and call once it is released, because the mutex is not
 * recursive and the callee may come back into this object. Opening a URL and exiting run through
 * function objects copied out for each call, so replacing one does not disturb a call in progress.
 */
#include "services/UIApplication.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"
#include "services/ApplicationNotifications.h"
#include "ui/UIWindow.h"

extern char** environ;

namespace quelto {

namespace {

// The scheme of a URL ("weixin" of "weixin://"), in lower case; "" when it has none.
std::string urlSchemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) {
        return "";
    }
    std::string scheme = url.substr(0, colon);
    // "my app:" fails on the space and "1ab:" on its first digit. The cast to unsigned char is
    // needed because a negative char passed to isalpha is undefined.
    const bool wellFormed = std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                            std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                                return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                            });
    if (!wellFormed) {
        return "";
    }
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

bool isSystemURLScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "tel" || scheme == "sms";
}

}  // namespace

// Set from the start and never left empty by setTerminator, so exitProcess can call the terminator
// without testing it.
UIApplication::UIApplication() : terminator_(stoppingTerminator()) {}

UIApplication& UIApplication::sharedApplication() { return AppContext::current().shared<UIApplication>(); }

UIApplicationState UIApplication::applicationState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

int UIApplication::applicationIconBadgeNumber() const {
    std::lock_guard lock(mutex_);
    return badge_;
}

void UIApplication::setApplicationIconBadgeNumber(int number) {
    std::lock_guard lock(mutex_);
    badge_ = number;
}

void UIApplication::scheduleLocalNotification(const UILocalNotification& notification) {
    {
        std::lock_guard lock(mutex_);
        scheduled_.push_back(notification);
    }
    // A missing fire date counts as due, and so does one equal to now. The notification stays in
    // the scheduled list even after it is shown, until cancelAllLocalNotifications clears it.
    if (!notification.fireDate || *notification.fireDate <= AppContext::current().clock().now()) {
        showLocalNotification(notification);
    }
}

void UIApplication::presentLocalNotificationNow(const UILocalNotification& notification) {
    {
        std::lock_guard lock(mutex_);
        // A list apart from scheduled_, so cancelling leaves it as it is.
        presented_.push_back(notification);
    }
    showLocalNotification(notification);
}

void UIApplication::showLocalNotification(const UILocalNotification& notification) {
    NotificationCenter::defaultCenter().post(
        Notification{UIApplicationDidShowLocalNotificationNotification, notification, this, {}});
}

void UIApplication::cancelAllLocalNotifications() {
    std::lock_guard lock(mutex_);
    scheduled_.clear();
}

std::vector<UILocalNotification> UIApplication::scheduledLocalNotifications() const {
    std::lock_guard lock(mutex_);
    return scheduled_;
}

std::vector<UILocalNotification> UIApplication::presentedLocalNotifications() const {
    std::lock_guard lock(mutex_);
    return presented_;
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    // Numbers count up from 1, so UIBackgroundTaskInvalid (0) is not handed out and an ended
    // task's number does not come back.
    const UIBackgroundTaskIdentifier task = nextTask_++;
    tasks_.emplace(task, std::move(handler));
    return task;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier task) {
    std::lock_guard lock(mutex_);
    // Erasing an unknown number does nothing, so ending a task twice or ending
    // UIBackgroundTaskInvalid is harmless.
    tasks_.erase(task);
}

void UIApplication::expireBackgroundTasks() {
    std::map<UIBackgroundTaskIdentifier, std::function<void()>> expiring;
    {
        std::lock_guard lock(mutex_);
        // The loop runs over a copy because a handler is expected to call endBackgroundTask, which
        // takes the lock and erases from tasks_. Nothing is removed here: a task whose handler
        // does not end it is still counted afterwards.
        expiring = tasks_;
    }
    for (const auto& [task, handler] : expiring) {
        // A task may be begun with an empty handler; calling that would throw
        // std::bad_function_call.
        if (handler) {
            handler();
        }
    }
}

std::size_t UIApplication::backgroundTaskCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

UIStatusBarStyle UIApplication::statusBarStyle() const {
    std::lock_guard lock(mutex_);
    return statusBarStyle_;
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool /*animated*/) {
    std::lock_guard lock(mutex_);
    statusBarStyle_ = style;
}

UIInterfaceOrientation UIApplication::statusBarOrientation() const {
    std::lock_guard lock(mutex_);
    return orientation_;
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation) {
    std::lock_guard lock(mutex_);
    orientation_ = orientation;
}

UIWindow* UIApplication::keyWindow() const { return UIWindow::keyWindow(); }

bool UIApplication::canOpenURL(const std::string& url) const {
    const std::string scheme = urlSchemeOf(url);
    if (scheme.empty()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    return isSystemURLScheme(scheme) || installedAppSchemes_.contains(scheme);
}

std::set<std::string> UIApplication::installedAppSchemes() const {
    std::lock_guard lock(mutex_);
    return installedAppSchemes_;
}

void UIApplication::setInstalledAppSchemes(std::set<std::string> schemes) {
    std::set<std::string> lowered;
    for (const std::string& scheme : schemes) {
        lowered.insert(urlSchemeOf(scheme + ":"));
    }
    lowered.erase("");
    std::lock_guard lock(mutex_);
    installedAppSchemes_ = std::move(lowered);
}

bool UIApplication::openURL(const std::string& url) {
    Opener opener;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the opener runs, so the list also holds URLs the opener then fails to
        // open.
        openedURLs_.push_back(url);
        opener = opener_;
    }
    NotificationCenter::defaultCenter().post(Notification{UIApplicationDidOpenURLNotification, url, this, {}});
    // Observers have been told by now, whatever the opener returns; with no opener set, the call
    // reports success.
    return opener ? opener(url) : true;
}

void UIApplication::setOpener(Opener opener) {
    std::lock_guard lock(mutex_);
    opener_ = std::move(opener);
}

std::vector<std::string> UIApplication::openedURLs() const {
    std::lock_guard lock(mutex_);
    return openedURLs_;
}

UIApplication::Opener UIApplication::spawningOpener(std::string program) {
    return [program = std::move(program)](const std::string& url) {
        // argv takes pointers to writable characters, while the captured program and the URL are
        // const here, so both are copied into locals that live until the child has ended.
        std::string programArgument = program;
        std::string urlArgument = url;
        char* argv[] = {programArgument.data(), urlArgument.data(), nullptr};
        pid_t child = 0;
        // Looks the program up in PATH when its name has no slash, and returns an error number
        // rather than setting errno.
        if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            return false;
        }
        int status = 0;
        // Blocks the calling thread until the program ends. Exit status 0 gives true; status 1, or
        // death by a signal, gives false.
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
}

void UIApplication::exitProcess(int status) {
    Terminator terminator;
    {
        std::lock_guard lock(mutex_);
        // The copy stays alive while it runs, even if the terminator itself calls setTerminator.
        terminator = terminator_;
    }
    terminator(status);
}

void UIApplication::setTerminator(Terminator terminator) {
    std::lock_guard lock(mutex_);
    terminator_ = terminator ? std::move(terminator) : stoppingTerminator();
}

UIApplication::Terminator UIApplication::stoppingTerminator() {
    // Captures this, so the function must not be called after the application object is gone. The
    // status is stored before the loop is stopped, so whoever continues after the loop finds it.
    return [this](int status) {
        {
            std::lock_guard lock(mutex_);
            requestedExitStatus_ = status;
        }
        AppContext::current().mainRunLoop().stop();
    };
}

std::optional<int> UIApplication::requestedExitStatus() const {
    std::lock_guard lock(mutex_);
    return requestedExitStatus_;
}

void UIApplication::enterBackground() {
    // State changes before the broadcast, so observers that ask applicationState() already read
    // Background, and likewise Active in enterForeground.
    setState(UIApplicationState::Background);
    NotificationCenter::defaultCenter().post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    setState(UIApplicationState::Active);
    NotificationCenter::defaultCenter().post(UIApplicationWillEnterForegroundNotification);
}

void UIApplication::setState(UIApplicationState state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

void UIApplication::receiveMemoryWarning() {
    NotificationCenter::defaultCenter().post(UIApplicationDidReceiveMemoryWarningNotification);
}

bool UIApplication::isIdleTimerDisabled() const {
    std::lock_guard lock(mutex_);
    return idleTimerDisabled_;
}

void UIApplication::setIdleTimerDisabled(bool disabled) {
    std::lock_guard lock(mutex_);
    idleTimerDisabled_ = disabled;
}

}  // namespace quelto
