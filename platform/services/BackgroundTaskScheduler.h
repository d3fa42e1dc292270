#pragma once
// The application object's background tasks: work the app asks to finish after it leaves the
// foreground. Each task has an expiry handler that the system calls when background time runs
// out; the handler must end its task. Here "the system" is whoever calls
// expireBackgroundTasks(): the platform layer, or a test.
//
// Safe to use from any thread; handlers run on the thread that expires the tasks, without a
// lock held, so a handler may end its task and begin a new one.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace quelto {

using UIBackgroundTaskIdentifier = std::uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

class BackgroundTaskScheduler {
public:
    static BackgroundTaskScheduler& sharedInstance();

    UIBackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler);
    // Ending an unknown or already ended task does nothing.
    void endBackgroundTask(UIBackgroundTaskIdentifier task);

    // Calls the expiry handler of every task running at the time of the call.
    void expireBackgroundTasks();
    bool isRunning(UIBackgroundTaskIdentifier task) const;
    std::size_t runningCount() const;

private:
    mutable std::mutex mutex_;
    UIBackgroundTaskIdentifier nextTask_ = 1;
    std::map<UIBackgroundTaskIdentifier, std::function<void()>> running_;
};

}  // namespace quelto
