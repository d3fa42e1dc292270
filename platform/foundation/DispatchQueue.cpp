/*
 * Runs tasks on worker threads or the main run loop, and records per thread which queues the
 * running code is inside. Worker queues take tasks from one locked FIFO; the main queue posts
 * closures to the loop. Both run them through runAsTask, which extends the thread-local list that
 * isCurrent and sync consult. sync wraps the caller's task in a closure owning a
 * FinishWhenReleased, hands it to asyncForSync and sleeps until that closure is destroyed, run or
 * not. The main queue also lists such closures, so serveSyncsUntil can run them without the loop.
 */
#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/RunLoop.h"
#include "foundation/WorkerPool.h"

namespace quelto {

namespace {

// The queues whose tasks the calling thread is inside, innermost last. A task run by `sync`
// inherits its caller's queues, so a sync back onto any of them is caught.
thread_local std::vector<const DispatchQueue*> t_heldQueues;
// The main queue, for the main thread: code there is always inside it.
thread_local const DispatchQueue* t_threadQueue = nullptr;

// Replaces the thread's whole list and puts the old one back on exit, also when a task throws;
// otherwise the thread would go on counting as inside a queue it has left.
class HeldQueuesScope {
public:
    explicit HeldQueuesScope(std::vector<const DispatchQueue*> held)
        : saved_(std::exchange(t_heldQueues, std::move(held))) {}
    ~HeldQueuesScope() { t_heldQueues = std::move(saved_); }

private:
    std::vector<const DispatchQueue*> saved_;
};

std::vector<const DispatchQueue*> callerHeldQueues() {
    std::vector<const DispatchQueue*> held = t_heldQueues;
    if (t_threadQueue && std::find(held.begin(), held.end(), t_threadQueue) == held.end()) {
        // The main queue goes first because it is outermost: a sync from main-thread code to a
        // queue Q gives [main, Q], so a sync from there back onto main is refused.
        held.insert(held.begin(), t_threadQueue);
    }
    return held;
}

// Worker threads that take tasks from one FIFO. One worker makes a serial queue; a
// concurrent queue adds a worker whenever a task waits and every worker is busy.
class WorkerQueue final : public DispatchQueue, public WorkerPool {
public:
    WorkerQueue(std::string label, Clock& clock, std::size_t maxWorkers)
        : DispatchQueue(std::move(label), clock), maxWorkers_(maxWorkers) {}

    ~WorkerQueue() override { close(); }

    // Workers are moved out under the lock but joined outside it, since each needs the mutex to
    // see closed_ and return. A second call, such as the destructor's after an explicit close,
    // finds no workers left.
    void close() override {
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            // Destroying a queued sync closure wakes its caller, which would otherwise wait for a
            // task that no longer runs.
            tasks_.clear();
            workers = std::move(workers_);
        }
        changed_.notify_all();
        for (std::thread& worker : workers) {
            if (worker.get_id() == std::this_thread::get_id()) {
                worker.detach();  // the queue's last owner went away inside one of its tasks
            } else {
                worker.join();
            }
        }
    }

    void async(Task task) override {
        {
            std::lock_guard lock(mutex_);
            if (closed_) {
                return;
            }
            tasks_.push_back(std::move(task));
            // A notified worker counts as idle until it has the lock again, so idle workers are
            // compared with waiting tasks, not with zero. With one idle worker, a first task
            // starts no thread (1 < 1 is false); a second one arriving before the worker wakes
            // does (1 < 2), if maxWorkers_ allows.
            if (idleWorkers_ < tasks_.size() && workers_.size() < maxWorkers_) {
                workers_.emplace_back([this] { work(); });
            }
        }
        changed_.notify_one();
    }

    std::size_t waitingTasks() const override {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idleWorkers_;
            changed_.wait(lock, [this] { return closed_ || !tasks_.empty(); });
            --idleWorkers_;
            if (closed_) {
                return;
            }
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            runAsTask(task);
            task = nullptr;  // captured state dies on the queue, not under the lock
            lock.lock();
        }
    }

    const std::size_t maxWorkers_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    std::vector<std::thread> workers_;
    std::size_t idleWorkers_ = 0;
    bool closed_ = false;
};

}  // namespace

struct MainDispatchQueue::Impl {
    // The task of one `sync` onto the main queue, run once: by the loop in its turn, or by
    // serveSyncsUntil when the loop no longer turns. Running it releases the task, which wakes the
    // waiter.
    class SyncTask {
    public:
        explicit SyncTask(DispatchQueue::Task task) : task_(std::move(task)) {}

        // The loop's closure and serveSyncsUntil can both reach the same task; the exchange
        // returns false to the first caller alone, so only one of them runs it.
        bool claim() { return !claimed_.exchange(true); }
        // Only after a successful claim.
        DispatchQueue::Task release() { return std::exchange(task_, nullptr); }

    private:
        std::atomic<bool> claimed_{false};
        DispatchQueue::Task task_;
    };

    RunLoop::Poster poster;
    std::mutex mutex;
    std::condition_variable syncArrived;
    // Weak, so the list does not keep a task alive: if the posted closure is destroyed unrun, the
    // task goes with it and the sync caller wakes.
    std::vector<std::weak_ptr<SyncTask>> syncTasks;
};

MainDispatchQueue::MainDispatchQueue(RunLoop& loop)
    : DispatchQueue("main", loop.clock()),
      impl_(std::make_unique<Impl>()) {
    impl_->poster = loop.poster();
    t_threadQueue = this;
}

MainDispatchQueue::~MainDispatchQueue() {
    if (t_threadQueue == this) {
        t_threadQueue = nullptr;
    }
}

void MainDispatchQueue::async(Task task) {
    impl_->poster.post([this, task = std::move(task)] { runAsTask(task); });
}

void MainDispatchQueue::asyncForSync(Task task) {
    auto syncTask = std::make_shared<Impl::SyncTask>(std::move(task));
    {
        std::lock_guard lock(impl_->mutex);
        std::erase_if(impl_->syncTasks,
                      [](const std::weak_ptr<Impl::SyncTask>& known) { return known.expired(); });
        impl_->syncTasks.push_back(syncTask);
    }
    impl_->syncArrived.notify_all();
    impl_->poster.post([this, syncTask] {
        if (syncTask->claim()) {
            runAsTask(syncTask->release());
        }
    });
}

void MainDispatchQueue::serveSyncsUntil(const std::function<bool()>& finished) {
    constexpr auto kLookAgain = std::chrono::milliseconds{5};
    while (!finished()) {
        std::vector<std::shared_ptr<Impl::SyncTask>> waiting;
        {
            std::unique_lock lock(impl_->mutex);
            // Nothing signals syncArrived when `finished` turns true, so the wait gives up after 5
            // ms to ask again.
            impl_->syncArrived.wait_for(lock, kLookAgain, [this] { return !impl_->syncTasks.empty(); });
            for (const auto& known : std::exchange(impl_->syncTasks, {})) {
                if (auto syncTask = known.lock()) {
                    waiting.push_back(std::move(syncTask));
                }
            }
        }
        // Tasks run with the mutex released, so other threads can register further syncs
        // meanwhile.
        for (const auto& syncTask : waiting) {
            if (syncTask->claim()) {
                runAsTask(syncTask->release());
            }
        }
    }
}

DispatchQueue& DispatchQueue::main() { return AppContext::current().mainQueue(); }

DispatchQueue& DispatchQueue::global() { return AppContext::current().globalQueue(); }

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
    return createSerial(std::move(label), AppContext::current().clock());
}

namespace {

std::shared_ptr<DispatchQueue> makeWorkerQueue(std::string label, Clock& clock, std::size_t maxWorkers) {
    auto queue = std::make_shared<WorkerQueue>(std::move(label), clock, maxWorkers);
    if (AppContext* context = AppContext::currentOrNull()) {
        context->adoptWorkerPool(queue);
    }
    return queue;
}

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label, Clock& clock) {
    return makeWorkerQueue(std::move(label), clock, 1);
}

std::shared_ptr<DispatchQueue> DispatchQueue::createConcurrent(std::string label, Clock& clock) {
    constexpr std::size_t kMostWorkers = 64;
    return makeWorkerQueue(std::move(label), clock, kMostWorkers);
}

namespace {

// What `sync` waits on. The queued task holds the only owner, so the waiter wakes when the task
// has run, and also when a closed queue drops it unrun.
struct SyncWait {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;

    void finish() {
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    }
};

class FinishWhenReleased {
public:
    explicit FinishWhenReleased(std::shared_ptr<SyncWait> wait) : wait_(std::move(wait)) {}
    ~FinishWhenReleased() { wait_->finish(); }
    FinishWhenReleased(const FinishWhenReleased&) = delete;
    FinishWhenReleased& operator=(const FinishWhenReleased&) = delete;

    SyncWait& wait() const { return *wait_; }

private:
    std::shared_ptr<SyncWait> wait_;
};

}  // namespace

void DispatchQueue::sync(const Task& task) {
    if (isHeldByCaller()) {
        throw std::logic_error("sync onto queue '" + label_ +
                               "' from inside it would deadlock");
    }
    std::vector<const DispatchQueue*> held = callerHeldQueues();
    held.push_back(this);

    auto wait = std::make_shared<SyncWait>();
    {
        // std::function needs a copyable closure and FinishWhenReleased cannot be copied, so it is
        // shared: the last copy of the closure to go ends the wait. It is moved in, because a
        // reference kept here would stop the wait from ending.
        auto release = std::make_shared<FinishWhenReleased>(wait);
        asyncForSync([&task, held = std::move(held), release = std::move(release)] {
            HeldQueuesScope scope(held);
            try {
                task();
            } catch (...) {
                // Written without the mutex: finish() locks it afterwards, and the waiter reads
                // `failure` only once it has seen `done` under that lock.
                release->wait().failure = std::current_exception();
            }
        });
    }
    std::unique_lock lock(wait->mutex);
    wait->finished.wait(lock, [&] { return wait->done; });
    if (wait->failure) {
        std::rethrow_exception(wait->failure);
    }
}

void DispatchQueue::after(Duration delay, Task task) {
    std::weak_ptr<DispatchQueue> weak = weak_from_this();
    // The timer's closure holds the queue weakly, so a pending delay does not keep it alive; if
    // the queue has gone by then, the task is dropped. The queue must be owned by a shared_ptr, or
    // weak_from_this is empty.
    clock_.wakeAt(clock_.uptime() + delay, [weak, task = std::move(task)]() mutable {
        if (auto queue = weak.lock()) {
            queue->async(std::move(task));
        }
    });
}

bool DispatchQueue::isCurrent() const {
    if (!t_heldQueues.empty()) {
        // Only the innermost queue is current: inside a sync from main to Q, Q is and main is not,
        // though isHeldByCaller is true for both.
        return t_heldQueues.back() == this;
    }
    return t_threadQueue == this;
}

bool DispatchQueue::isHeldByCaller() const {
    const std::vector<const DispatchQueue*> held = callerHeldQueues();
    return std::find(held.begin(), held.end(), this) != held.end();
}

void DispatchQueue::runAsTask(const Task& task) const {
    std::vector<const DispatchQueue*> held = t_heldQueues;
    held.push_back(this);
    HeldQueuesScope scope(std::move(held));
    task();
}

}  // namespace quelto
