#pragma once
// Runs operations on background threads, at most `maxConcurrentOperationCount` at once, and
// starts them in the order added.
//
// cancelAllOperations() drops the operations that have not started (they never run) and
// marks the running ones cancelled; the queue accepts new work right away. Destroying the
// queue cancels everything and waits for the running operations to return.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Operation.h"

namespace quelto {

class OperationQueue {
public:
    explicit OperationQueue(std::size_t maxConcurrentOperationCount, std::string name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::shared_ptr<Operation> operation);
    void addOperation(std::function<void(const Operation&)> block);
    void cancelAllOperations();

    // Operations waiting or running.
    std::size_t operationCount() const;
    std::size_t maxConcurrentOperationCount() const { return maxConcurrent_; }
    const std::string& name() const { return name_; }
    void waitUntilAllOperationsAreFinished();

private:
    void work();

    const std::size_t maxConcurrent_;
    const std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Operation>> waiting_;
    std::vector<std::shared_ptr<Operation>> running_;
    std::vector<std::thread> workers_;
    std::size_t idleWorkers_ = 0;
    bool closed_ = false;
};

}  // namespace quelto
