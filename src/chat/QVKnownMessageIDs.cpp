/*
 * Tells whether a message ID was met before in its chat, keeping a bounded number of keys in a
 * database table. Each query or record goes through open, which yields the store once there is
 * one; until then keys gather in memory, and the first successful open writes them to the table.
 */
#include "chat/QVKnownMessageIDs.h"

#include <algorithm>
#include <utility>

#include "chat/QVMessage.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "foundation/HexDigest.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

constexpr std::int32_t kGroupChat = 1;

}  // namespace

// Ordering the two user IDs gives both directions one name: 7 to 12 and 12 to 7 are both "u7-12",
// while group 7 is "g7". Missing IDs count as 0.
std::string QVKnownMessageIDs::chatOf(const QVMessage& message) {
    const std::int64_t receiver = message.receiver_id.value_or(0);
    if (message.type.value_or(0) == kGroupChat) {
        return "g" + std::to_string(receiver);
    }
    const std::int64_t sender = message.sender ? message.sender->id : 0;
    return "u" + std::to_string(std::min(sender, receiver)) + "-" + std::to_string(std::max(sender, receiver));
}

// A longer ID becomes "#" and 64 hex digits, which bounds the key's length.
std::string QVKnownMessageIDs::keyOf(const std::string& msgID) {
    return msgID.size() <= kMaxPlainIDBytes ? msgID : "#" + sha256Hex(msgID);
}

std::string QVKnownMessageIDs::keyOf(const std::string& chat, const std::string& msgID) {
    return chat + "|" + keyOf(msgID);
}

// Asking also records: a second call with the same pair returns false.
bool QVKnownMessageIDs::firstTime(const std::string& chat, const std::string& msgID) {
    std::string key = keyOf(chat, msgID);
    if (LRSKeyValueStore* store = open()) {
        if (isKnown(*store, key, msgID)) {
            return false;
        }
        record(*store, key);
        trim(*store);
        return true;
    }
    if (!pendingKeys_.insert(key).second) {
        return false;
    }
    pending_.push_back(std::move(key));
    return true;
}

bool QVKnownMessageIDs::isKnown(const std::string& chat, const std::string& msgID) {
    const std::string key = keyOf(chat, msgID);
    if (LRSKeyValueStore* store = open()) {
        return isKnown(*store, key, msgID);
    }
    return pendingKeys_.contains(key);
}

void QVKnownMessageIDs::remember(const std::string& chat, const std::string& msgID) {
    std::string key = keyOf(chat, msgID);
    if (LRSKeyValueStore* store = open()) {
        if (!store->hasItemWithId(key, kTable)) {
            record(*store, key);
            trim(*store);
        }
    } else if (pendingKeys_.insert(key).second) {
        pending_.push_back(std::move(key));
    }
}

void QVKnownMessageIDs::retireEarlier() {
    if (LRSKeyValueStore* store = open(); store && hasEarlier_) {
        store->deleteTable(kEarlierTable);
        hasEarlier_ = false;
    }
}

// The earlier table's keys carry no chat, so a match there counts for every chat.
bool QVKnownMessageIDs::isKnown(LRSKeyValueStore& store, const std::string& key, const std::string& msgID) const {
    return store.hasItemWithId(key, kTable) || (hasEarlier_ && store.hasItemWithId(keyOf(msgID), kEarlierTable));
}

// Callers check first that the key is absent; otherwise count_ would run ahead of the rows.
void QVKnownMessageIDs::record(LRSKeyValueStore& store, const std::string& key) {
    store.putNumber(1, key, kTable);
    ++count_;
}

void QVKnownMessageIDs::trim(LRSKeyValueStore& store) {
    // The slack lets deletions happen in batches: with 1000 kept, nothing goes until 1011, then
    // the first 11 do.
    const std::size_t slack = maxKept_ / 100;
    if (count_ > maxKept_ + slack) {
        store.deleteFirstItemsFromTable(static_cast<std::int64_t>(count_ - maxKept_), kTable);
        count_ = maxKept_;
    }
}

void QVKnownMessageIDs::forget() {
    store_.reset();
    count_ = 0;
    hasEarlier_ = false;
    pending_.clear();
    pendingKeys_.clear();
}

// Returns null while there is no store, and each later call tries again.
LRSKeyValueStore* QVKnownMessageIDs::open() {
    if (store_ || !(store_ = QVDBManager::sharedInstance().dbStore())) {
        return store_.get();
    }
    store_->createTableWithName(kTable);
    count_ = static_cast<std::size_t>(std::max<std::int64_t>(store_->getAllItemsCountFromTable(kTable).value_or(0), 0));
    hasEarlier_ = store_->getAllItemsCountFromTable(kEarlierTable).value_or(0) > 0;
    // What was recorded before the database was open is newer than what it holds.
    for (const std::string& key : std::exchange(pending_, {})) {
        if (!store_->hasItemWithId(key, kTable)) {
            record(*store_, key);
        }
    }
    pendingKeys_.clear();
    trim(*store_);
    return store_.get();
}

}  // namespace quelto
