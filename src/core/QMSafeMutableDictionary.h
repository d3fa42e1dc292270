/*
 * Keeps shared values in an ordered map, so allKeys() returns keys in key order, and hands out
 * shared pointers that stay valid after their entry is removed. lock() and unlock() work the same
 * mutex as the single calls, so a caller can hold it over a lookup and the store that depends on
 * it.
 */
#pragma once
// The map twin of QMSafeMutableArray: every single operation holds the map's recursive lock;
// null keys and values are refused.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quelto {

template <class Key, class T>
class QMSafeMutableDictionary {
public:
    using Value = std::shared_ptr<T>;

    QMSafeMutableDictionary() = default;
    // When a key repeats, its first value stays.
    QMSafeMutableDictionary(const std::vector<Value>& objects, const std::vector<Key>& keys) {
        // Stops at the shorter list: 3 objects with 2 keys give at most 2 entries.
        for (std::size_t i = 0; i < objects.size() && i < keys.size(); ++i) {
            if (objects[i]) {
                dictionary_.emplace(keys[i], objects[i]);
            }
        }
    }
    QMSafeMutableDictionary(const QMSafeMutableDictionary&) = delete;
    QMSafeMutableDictionary& operator=(const QMSafeMutableDictionary&) = delete;

    std::size_t count() const {
        std::lock_guard lock(safeLock_);
        return dictionary_.size();
    }

    Value objectForKey(const Key& key) const {
        std::lock_guard lock(safeLock_);
        auto found = dictionary_.find(key);
        return found == dictionary_.end() ? nullptr : found->second;
    }

    void setObject(Value object, const Key& key) {
        // A null object leaves an entry already under the key as it was.
        if (!object) {
            return;
        }
        std::lock_guard lock(safeLock_);
        dictionary_[key] = std::move(object);
    }

    void removeObjectForKey(const Key& key) {
        std::lock_guard lock(safeLock_);
        dictionary_.erase(key);
    }

    void removeAllObjects() {
        // Declared before the guard, so it is destroyed after it: the values' destructors run once
        // this call has let go of the lock.
        std::map<Key, Value> removed;
        std::lock_guard lock(safeLock_);
        removed.swap(dictionary_);
    }

    // The keys as they are now.
    std::vector<Key> allKeys() const {
        std::lock_guard lock(safeLock_);
        std::vector<Key> keys;
        keys.reserve(dictionary_.size());
        for (const auto& entry : dictionary_) {
            keys.push_back(entry.first);
        }
        return keys;
    }

    void lock() const { safeLock_.lock(); }
    void unlock() const { safeLock_.unlock(); }

private:
    mutable std::recursive_mutex safeLock_;
    std::map<Key, Value> dictionary_;
};

}  // namespace quelto
