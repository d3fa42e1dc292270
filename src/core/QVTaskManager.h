#pragma once
// Runs the app's long network operations (sending a post, a chat message, a comment, the
// avatar upload after registration), at most five at once.

#include "core/QVSharedOperationQueue.h"

namespace quelto {

class QVTaskManager : public QVSharedOperationQueue {
public:
    static constexpr std::size_t kMaxConcurrentOperations = 5;

    QVTaskManager() : QVSharedOperationQueue(kMaxConcurrentOperations) {}
    static QVTaskManager& sharedInstance();
};

}  // namespace quelto
