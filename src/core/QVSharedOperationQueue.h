#pragma once
// A process-wide operation queue with the app's task operations: insert, remove (which does
// nothing: a started operation cannot be taken back) and clean (cancel everything, at logout).

#include <cstddef>
#include <memory>

#include "foundation/OperationQueue.h"

namespace quelto {

class QVSharedOperationQueue {
public:
    explicit QVSharedOperationQueue(std::size_t maxConcurrentOperationCount);

    void insertTask(std::shared_ptr<Operation> task);
    void removeTask(const std::shared_ptr<Operation>& task);
    void clean();

    OperationQueue& opQueue() { return opQueue_; }

private:
    OperationQueue opQueue_;
};

}  // namespace quelto
