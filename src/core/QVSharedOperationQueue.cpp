/*
 * Passes tasks on to one operation queue whose width is fixed at construction; removeTask ignores
 * its argument, so clean cancels the whole queue, not one task.
 */
#include "core/QVSharedOperationQueue.h"

#include "foundation/Log.h"

namespace quelto {

QVSharedOperationQueue::QVSharedOperationQueue(std::size_t maxConcurrentOperationCount)
    : opQueue_(maxConcurrentOperationCount) {}

void QVSharedOperationQueue::insertTask(std::shared_ptr<Operation> task) {
    opQueue_.addOperation(std::move(task));
}

void QVSharedOperationQueue::removeTask(const std::shared_ptr<Operation>&) {}

void QVSharedOperationQueue::clean() {
    logFunctionAndLine();
    opQueue_.cancelAllOperations();
}

}  // namespace quelto
