#include "chat/QVKnownMessageIDs.h"

#include <utility>
#include <vector>

#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "foundation/HexDigest.h"

namespace quelto {

namespace {

// "#" and 64 hexadecimal digits.
constexpr std::size_t kDigestKeyBytes = 65;
static_assert(kDigestKeyBytes > QVKnownMessageIDs::kMaxPlainIDBytes, "a digest's key never equals a plain id");

}  // namespace

std::string QVKnownMessageIDs::keyOf(const std::string& msgID) {
    return msgID.size() <= kMaxPlainIDBytes ? msgID : "#" + sha256Hex(msgID);
}

bool QVKnownMessageIDs::firstTime(const std::string& msgID) {
    load();
    std::string key = keyOf(msgID);
    if (keys_.contains(key)) {
        return false;
    }
    if (store_) {
        store_->putNumber(1, key, kTable);
    }
    record(std::move(key));
    trim();
    return true;
}

bool QVKnownMessageIDs::record(std::string key) {
    const auto [kept, inserted] = keys_.insert(std::move(key));
    if (inserted) {
        order_.push_back(&*kept);
    }
    return inserted;
}

void QVKnownMessageIDs::trim() {
    while (order_.size() > maxKept_) {
        const auto oldest = keys_.find(*order_.front());
        if (store_) {
            store_->deleteObjectById(*oldest, kTable);
        }
        order_.pop_front();
        keys_.erase(oldest);
    }
}

void QVKnownMessageIDs::forget() {
    store_.reset();
    order_.clear();
    keys_.clear();
}

void QVKnownMessageIDs::load() {
    if (store_ || !(store_ = QVDBManager::sharedInstance().dbStore())) {
        return;
    }
    store_->createTableWithName(kTable);
    std::vector<std::string> recordedBefore;
    for (const std::string* key : order_) {
        recordedBefore.push_back(*key);
    }
    order_.clear();
    keys_.clear();
    // What the database holds is older than what was recorded before it was open, which it now
    // holds too; in the order recorded, so the oldest go first. A row longer than any key is
    // none of this class's writing.
    for (LRSKeyValueItem& item : store_->getAllItemsFromTable(kTable)) {
        if (item.itemId.size() > kDigestKeyBytes) {
            store_->deleteObjectById(item.itemId, kTable);
        } else {
            record(std::move(item.itemId));
        }
    }
    for (std::string& key : recordedBefore) {
        if (!keys_.contains(key)) {
            store_->putNumber(1, key, kTable);
            record(std::move(key));
        }
    }
    trim();
}

}  // namespace quelto
