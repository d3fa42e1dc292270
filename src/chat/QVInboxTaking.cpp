/*
 * Tracks keys appended during a transaction, so that those of a failed one can be recognised
 * later. The order is transactionBegins, noteAppended for each key, then transactionEnded, which
 * on failure moves the keys to unstored_; takeUnstored then answers true once per key.
 */
#include "chat/QVInboxTaking.h"

namespace quelto {

void QVInboxTaking::transactionBegins() {
    appendedInTransaction_.clear();
    collectingAppended_ = true;
}

void QVInboxTaking::noteAppended(std::string key) {
    // A key noted outside a transaction is dropped.
    if (collectingAppended_) {
        appendedInTransaction_.push_back(std::move(key));
    }
}

std::size_t QVInboxTaking::transactionEnded(bool committed) {
    collectingAppended_ = false;
    const std::size_t unstored = committed ? 0 : appendedInTransaction_.size();
    if (!committed) {
        unstored_.insert(appendedInTransaction_.begin(), appendedInTransaction_.end());
    }
    appendedInTransaction_.clear();
    return unstored;
}

bool QVInboxTaking::takeUnstored(const std::string& key) { return unstored_.erase(key) > 0; }

void QVInboxTaking::forget() {
    eventsRunning_ = false;
    retryWaiting_ = false;
    carriersInHand_.clear();
    unstored_.clear();
}

}  // namespace quelto
