#include "chat/QVHandledEvents.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"

namespace quelto {

bool QVHandledEvents::firstTime(const std::string& msgID) {
    load();
    if (!ids_.insert(msgID).second) {
        return false;
    }
    order_.push_back(msgID);
    if (store_) {
        store_->putNumber(1, msgID, kTable);
    }
    trim();
    return true;
}

void QVHandledEvents::trim() {
    while (order_.size() > maxKept_) {
        if (store_) {
            store_->deleteObjectById(order_.front(), kTable);
        }
        ids_.erase(order_.front());
        order_.pop_front();
    }
}

void QVHandledEvents::forget() {
    store_.reset();
    order_.clear();
    ids_.clear();
}

void QVHandledEvents::load() {
    if (store_ || !(store_ = QVDBManager::sharedInstance().dbStore())) {
        return;
    }
    store_->createTableWithName(kTable);
    // What the database holds is older than what was handled before it was open, which it now
    // holds too; in the order recorded, so the oldest go first.
    std::deque<std::string> order;
    for (LRSKeyValueItem& item : store_->getAllItemsFromTable(kTable)) {
        if (ids_.insert(item.itemId).second) {
            order.push_back(std::move(item.itemId));
        }
    }
    for (std::string& id : order_) {
        store_->putNumber(1, id, kTable);
        order.push_back(std::move(id));
    }
    order_ = std::move(order);
    trim();
}

}  // namespace quelto
