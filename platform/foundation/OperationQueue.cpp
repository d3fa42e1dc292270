#include "foundation/OperationQueue.h"

#include <algorithm>
#include <utility>

namespace quelto {

OperationQueue::OperationQueue(std::size_t maxConcurrentOperationCount, std::string name)
    : maxConcurrent_(std::max<std::size_t>(1, maxConcurrentOperationCount)),
      name_(std::move(name)) {}

OperationQueue::~OperationQueue() {
    std::vector<std::thread> workers;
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
        workers = std::move(workers_);
    }
    changed_.notify_all();
    for (std::thread& worker : workers) {
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();
        } else {
            worker.join();
        }
    }
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        waiting_.push_back(std::move(operation));
        if (idleWorkers_ < waiting_.size() && workers_.size() < maxConcurrent_) {
            workers_.emplace_back([this] { work(); });
        }
    }
    changed_.notify_all();
}

void OperationQueue::addOperation(std::function<void(const Operation&)> block) {
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

void OperationQueue::cancelAllOperations() {
    std::deque<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(mutex_);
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

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return waiting_.size() + running_.size();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && running_.empty(); });
}

void OperationQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleWorkers_;
        changed_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
        --idleWorkers_;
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

}  // namespace quelto
