/*
 * Runs posted tasks on the thread that made the loop. Posts land in an Inbox under its mutex;
 * pump() swaps the whole batch out, runs it unlocked and, once nothing waits, calls the turn-end
 * observers. runOnce(), run() and runUntil() add waiting around pump(). Objects given to
 * releaseLater() sit in kept_ until a posted task drops them. kept_ and spareBatch_ have no lock,
 * so the methods that use them stay on the loop's thread.
 */
#include "foundation/RunLoop.h"

#include <stdexcept>
#include <utility>

namespace quelto {

namespace {
thread_local RunLoop* t_currentLoop = nullptr;
}

class RunLoop::Inbox {
public:
    bool post(Task task) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) {
                return false;
            }
            tasks_.push_back(std::move(task));
        }
        arrived_.notify_all();
        return true;
    }

    // Swaps the waiting tasks into `batch`, which is empty: the two buffers take turns, so a
    // turn of the loop allocates nothing once they have grown.
    void takeAll(std::vector<Task>& batch) {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }

    void waitForTask(std::chrono::milliseconds maxWait) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, maxWait, [this] { return !tasks_.empty() || stopRequested_; });
    }

    // Ignores a stop request, unlike waitForTask(), so true means that a task is waiting.
    bool waitForTaskOnly(std::chrono::milliseconds maxWait) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, maxWait, [this] { return !tasks_.empty(); });
    }

    void requestStop() {
        {
            std::lock_guard lock(mutex_);
            stopRequested_ = true;
        }
        arrived_.notify_all();
    }

    bool takeStopRequest() {
        std::lock_guard lock(mutex_);
        // Reading clears the request, so run() can be called again later; a stop() made before
        // run() makes it return at once.
        return std::exchange(stopRequested_, false);
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        tasks_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Task> tasks_;
    bool stopRequested_ = false;
    bool closed_ = false;
};

bool RunLoop::Poster::post(Task task) const {
    // The locked pointer keeps the inbox alive through the post even if the loop goes meanwhile;
    // closed_ then makes the post return false.
    if (auto inbox = inbox_.lock()) {
        return inbox->post(std::move(task));
    }
    return false;
}

RunLoop::RunLoop(Clock& clock)
    : clock_(clock),
      thread_(std::this_thread::get_id()),
      inbox_(std::make_shared<Inbox>()),
      previous_(t_currentLoop) {
    t_currentLoop = this;
}

RunLoop::~RunLoop() {
    releaseKept();
    inbox_->close();
    // The tasks just dropped may have let more go.
    releaseKept();
    // Loops made on one thread nest: destroying the innermost makes the one before it current
    // again.
    if (t_currentLoop == this) {
        t_currentLoop = previous_;
    }
}

RunLoop* RunLoop::current() { return t_currentLoop; }

void RunLoop::post(Task task) { inbox_->post(std::move(task)); }

void RunLoop::releaseLater(std::shared_ptr<void> object) {
    requireCurrent("releaseLater");
    // Only the first object posts a task; later ones share it until kept_ is emptied.
    if (kept_.empty()) {
        post([this] { releaseKept(); });
    }
    kept_.push_back(std::move(object));
}

void RunLoop::releaseKept() {
    std::vector<std::shared_ptr<void>> going;
    // An object's destructor may let go of more; those go in the next round.
    while (!kept_.empty()) {
        // kept_ is empty before the destructors run, so a releaseLater() from one of them appends
        // to a different vector than the one being cleared.
        going.swap(kept_);
        going.clear();
    }
    // The emptied buffer takes the next objects let go of.
    if (going.capacity() > kept_.capacity()) {
        kept_.swap(going);
    }
}

std::size_t RunLoop::pump() {
    requireCurrent("pump");
    std::size_t ran = 0;
    // The spare buffer, unless a task pumps the loop again while this turn holds it.
    std::vector<Task> batch = std::exchange(spareBatch_, {});
    for (;;) {
        // If task A posts B, the first batch is A, the second B and the third empty; the observers
        // then run and, if they post nothing, pump() returns 2.
        inbox_->takeAll(batch);
        if (batch.empty()) {
            turnEndObservers_->forEach([](const std::function<void()>& observer) { observer(); });
            inbox_->takeAll(batch);
            if (batch.empty()) {
                if (batch.capacity() > spareBatch_.capacity()) {
                    spareBatch_.swap(batch);
                }
                return ran;
            }
        }
        for (Task& task : batch) {
            task();
            ++ran;
        }
        // takeAll() swaps, so tasks left in here would go back into the inbox and run again.
        batch.clear();
    }
}

std::size_t RunLoop::runOnce(std::chrono::milliseconds maxWait) {
    requireCurrent("runOnce");
    if (std::size_t ran = pump()) {
        return ran;
    }
    if (maxWait.count() > 0) {
        inbox_->waitForTask(maxWait);
    }
    return pump();
}

bool RunLoop::waitForPostedTask(std::chrono::milliseconds maxWait) {
    requireCurrent("waitForPostedTask");
    return inbox_->waitForTaskOnly(maxWait);
}

void RunLoop::run() {
    requireCurrent("run");
    while (!inbox_->takeStopRequest()) {
        runOnce(std::chrono::milliseconds{1000});
    }
}

void RunLoop::stop() { inbox_->requestStop(); }

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    requireCurrent("runUntil");
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the time, so one that already holds succeeds even with a zero
    // timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        runOnce(std::chrono::milliseconds{5});
    }
    return true;
}

void RunLoop::requireCurrent(const char* operation) const {
    if (!isCurrent()) {
        throw std::logic_error(std::string("RunLoop::") + operation +
                               " called off the loop's own thread");
    }
}

}  // namespace quelto
