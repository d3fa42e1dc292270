#pragma once
// A memo of results of a pure computation, at most `capacity` entries, the least recently used
// dropped first. The key must hold everything the result depends on: a changed input is a new
// key, so nothing has to be told when inputs change. Safe on any thread; the computation runs
// outside the lock, so two threads asking for one new key may both compute it. A key must equal
// itself (no NaN in it).

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quelto {

template <class Key, class Value, class Hash = std::hash<Key>>
class BoundedMemo {
public:
    explicit BoundedMemo(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    // The value kept for `key`, else `compute()`, kept for the next time.
    template <class Compute>
    Value get(const Key& key, Compute&& compute) {
        if (auto found = lookUp(key)) {
            return std::move(*found);
        }
        Value value = std::forward<Compute>(compute)();
        keep(key, value);
        return value;
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return index_.size();
    }

    void clear() {
        const std::lock_guard lock(mutex_);
        index_.clear();
        entries_.clear();
    }

private:
    using Entries = std::list<std::pair<Key, Value>>;

    std::optional<Value> lookUp(const Key& key) {
        const std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) {
            return std::nullopt;
        }
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->second;
    }

    void keep(const Key& key, const Value& value) {
        const std::lock_guard lock(mutex_);
        if (index_.contains(key)) {
            return;
        }
        if (index_.size() >= capacity_) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        entries_.emplace_front(key, value);
        index_.emplace(key, entries_.begin());
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    Entries entries_;  // most recently used first
    std::unordered_map<Key, typename Entries::iterator, Hash> index_;
};

}  // namespace quelto
