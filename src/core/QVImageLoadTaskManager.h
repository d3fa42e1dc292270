#pragma once
// Loads local thumbnails one at a time, so they never overlap and finish in the order queued.

#include "core/QVSharedOperationQueue.h"

namespace quelto {

class QVImageLoadTaskManager : public QVSharedOperationQueue {
public:
    QVImageLoadTaskManager() : QVSharedOperationQueue(1) {}
    static QVImageLoadTaskManager& sharedInstance();
};

}  // namespace quelto
