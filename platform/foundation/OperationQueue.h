#pragma once
// Runs operations on background threads, at most `maxConcurrentOperationCount` at once, and
// starts them in the order added.
//
// cancelAllOperations() drops the operations that have not started (they never run) and
// marks the running ones cancelled; the queue accepts new work right away. Destroying the
// queue, or the application context it was made in, cancels everything and waits for the
// running operations to return; operations added later never run.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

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
    std::size_t maxConcurrentOperationCount() const;
    const std::string& name() const;
    void waitUntilAllOperationsAreFinished();

private:
    class Workers;
    std::shared_ptr<Workers> workers_;  // shared with the context, which may close it first
};

}  // namespace quelto
