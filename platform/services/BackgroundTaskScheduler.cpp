/*
 * Keeps the running tasks in a map from identifier to expiry handler, guarded by one mutex. A task
 * leaves the map only through endBackgroundTask; expiry calls the handler but removes nothing
 * itself.
 */
#include "services/BackgroundTaskScheduler.h"

#include <utility>
#include <vector>

#include "foundation/AppContext.h"

namespace quelto {

BackgroundTaskScheduler& BackgroundTaskScheduler::sharedInstance() {
    return AppContext::current().shared<BackgroundTaskScheduler>();
}

UIBackgroundTaskIdentifier BackgroundTaskScheduler::beginBackgroundTask(
    std::function<void()> expirationHandler) {
    std::lock_guard lock(mutex_);
    // Counting starts at 1, so the first identifiers differ from UIBackgroundTaskInvalid, which is
    // 0.
    const UIBackgroundTaskIdentifier task = nextTask_++;
    running_.emplace(task, std::move(expirationHandler));
    return task;
}

void BackgroundTaskScheduler::endBackgroundTask(UIBackgroundTaskIdentifier task) {
    // Declared before the lock so that it is destroyed after the unlock: destroying the handler's
    // captures may run code that calls back into the scheduler.
    std::function<void()> ended;
    std::lock_guard lock(mutex_);
    if (auto found = running_.find(task); found != running_.end()) {
        ended = std::move(found->second);
        running_.erase(found);
    }
}

void BackgroundTaskScheduler::expireBackgroundTasks() {
    std::vector<std::pair<UIBackgroundTaskIdentifier, std::function<void()>>> expiring;
    {
        std::lock_guard lock(mutex_);
        expiring.assign(running_.begin(), running_.end());
    }
    for (const auto& [task, handler] : expiring) {
        // An earlier handler may have ended this task since the copy was made. Tasks begun by
        // handlers are not in the copy and wait for the next expiry.
        if (handler && isRunning(task)) {
            handler();
        }
    }
}

bool BackgroundTaskScheduler::isRunning(UIBackgroundTaskIdentifier task) const {
    std::lock_guard lock(mutex_);
    return running_.contains(task);
}

std::size_t BackgroundTaskScheduler::runningCount() const {
    std::lock_guard lock(mutex_);
    return running_.size();
}

}  // namespace quelto
