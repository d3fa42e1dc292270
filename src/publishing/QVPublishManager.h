#pragma once
// The send queue: the posts in flight, being sent or failed. The opening of the user's
// database hands it the posts of the outbox again; sending them is not built yet.

#include <memory>

#include "core/QMSafeMutableArray.h"

namespace quelto {

class QVPublishAtom;

class QVPublishManager {
public:
    static QVPublishManager& sharedInstance();

    // Takes a post into the send queue.
    void publish(const std::shared_ptr<QVPublishAtom>& atom);
    QMSafeMutableArray<QVPublishAtom>& getPublishArray() { return publishArray_; }

private:
    QMSafeMutableArray<QVPublishAtom> publishArray_;
};

}  // namespace quelto
