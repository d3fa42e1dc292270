#pragma once
// Holds the user database's serial queue from the work queued next on until the test lets it
// go: what is queued after it (a page's stored copies, its rows, a list's store) waits.

#include <latch>
#include <memory>

#include "core/QVDBManager.h"
#include "publishing/QVPublishAtomRelation.h"

namespace quelto::testing {

class DatabaseQueueHold {
public:
    explicit DatabaseQueueHold(QVDBManager& db) {
        auto empty = std::make_shared<QVPublishAtomRelation>();
        empty->data.emplace();
        db.updateReleation(kKey, empty);
        // The latch outlives the hold: the queue may still be leaving its wait when the hold goes.
        db.changeReleation(kKey, [release = release_](QVPublishAtomRelation&) { release->wait(); });
    }
    ~DatabaseQueueHold() { letGo(); }
    DatabaseQueueHold(const DatabaseQueueHold&) = delete;
    DatabaseQueueHold& operator=(const DatabaseQueueHold&) = delete;

    void letGo() {
        if (!released_) {
            released_ = true;
            release_->count_down();
        }
    }

    // The key of the stored list the hold uses.
    static constexpr const char* kKey = "HOLD";

private:
    std::shared_ptr<std::latch> release_ = std::make_shared<std::latch>(1);
    bool released_ = false;
};

}  // namespace quelto::testing
