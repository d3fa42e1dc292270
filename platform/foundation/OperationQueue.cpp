/*
 * Gives a queue its threads: the public methods forward to one shared worker object, where a
 * single mutex guards the waiting and running operations. Adding an operation puts it at the back
 * of the waiting line and may start a thread. Each thread loops, taking the oldest waiting
 * operation, running it with the mutex released and then looking for the next. Closing is final:
 * it cancels what is left, wakes the threads and joins them.
 */
#include "foundation/OperationQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/WorkerPool.h"

namespace quelto {

class OperationQueue::Workers final : public WorkerPool {
public:
    // A limit of zero becomes one; with no thread allowed, added operations would wait for ever.
    Workers(std::size_t maxConcurrent, std::string name)
        : maxConcurrent(std::max<std::size_t>(1, maxConcurrent)), name(std::move(name)) {}
    ~Workers() override { close(); }

    void close() override;
    void add(std::shared_ptr<Operation> operation);
    void cancelAll();
    std::size_t count() const;
    void waitUntilEmpty();

    const std::size_t maxConcurrent;
    const std::string name;

private:
    void work();

    mutable std::mutex mutex_;
    // Wakes both idle threads and callers of waitUntilEmpty(), so it is signalled with notify_all:
    // notify_one could wake a waiter of the wrong kind.
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Operation>> waiting_;
    std::vector<std::shared_ptr<Operation>> running_;
    std::vector<std::thread> threads_;
    std::size_t idleThreads_ = 0;
    bool closed_ = false;
};

void OperationQueue::Workers::close() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        for (auto& operation : waiting_) {
            operation->cancel();
        }
        waiting_.clear();
        for (auto& operation : running_) {
            operation->cancel();
        }
        // Moved out so that joining happens off the lock, which work() needs in order to return,
        // and so that a repeated close finds nothing to join.
        threads = std::move(threads_);
    }
    changed_.notify_all();
    for (std::thread& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();  // the queue's owner went away inside one of its operations
        } else {
            thread.join();
        }
    }
}

void OperationQueue::Workers::add(std::shared_ptr<Operation> operation) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        waiting_.push_back(std::move(operation));
        // A thread is started only when the idle ones cannot take all that waits: with a limit of
        // 2, one idle thread and two waiting operations, 1 < 2 starts the second.
        if (idleThreads_ < waiting_.size() && threads_.size() < maxConcurrent) {
            threads_.emplace_back([this] { work(); });
        }
    }
    changed_.notify_all();
}

void OperationQueue::Workers::cancelAll() {
    std::deque<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but finished outside it; running operations are only told, and
        // end when their main() returns.
        dropped = std::exchange(waiting_, {});
        for (auto& operation : running_) {
            operation->cancel();
        }
    }
    for (auto& operation : dropped) {
        operation->cancel();
        operation->start();  // cancelled: only marks it finished
    }
    changed_.notify_all();
}

std::size_t OperationQueue::Workers::count() const {
    std::lock_guard lock(mutex_);
    return waiting_.size() + running_.size();
}

void OperationQueue::Workers::waitUntilEmpty() {
    std::unique_lock lock(mutex_);
    // An operation counts as running until its start() has returned, so one that waits here for
    // its own queue never returns.
    changed_.wait(lock, [this] { return waiting_.empty() && running_.empty(); });
}

void OperationQueue::Workers::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleThreads_;
        changed_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
        --idleThreads_;
        if (closed_) {
            return;
        }
        std::shared_ptr<Operation> operation = std::move(waiting_.front());
        waiting_.pop_front();
        running_.push_back(operation);
        lock.unlock();

        operation->start();

        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), operation));
        lock.unlock();
        operation.reset();  // a finished operation dies off the lock
        changed_.notify_all();
        lock.lock();
    }
}

OperationQueue::OperationQueue(std::size_t maxConcurrentOperationCount, std::string name)
    : workers_(std::make_shared<Workers>(maxConcurrentOperationCount, std::move(name))) {
    if (AppContext* context = AppContext::currentOrNull()) {
        context->adoptWorkerPool(workers_);
    }
}

// Closed explicitly, because another holder of the shared workers may keep them alive past the
// queue.
OperationQueue::~OperationQueue() { workers_->close(); }

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (operation) {
        workers_->add(std::move(operation));
    }
}

void OperationQueue::addOperation(std::function<void(const Operation&)> block) {
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void OperationQueue::cancelAllOperations() { workers_->cancelAll(); }

std::size_t OperationQueue::operationCount() const { return workers_->count(); }

std::size_t OperationQueue::maxConcurrentOperationCount() const { return workers_->maxConcurrent; }

const std::string& OperationQueue::name() const { return workers_->name; }

void OperationQueue::waitUntilAllOperationsAreFinished() { workers_->waitUntilEmpty(); }

}  // namespace quelto
