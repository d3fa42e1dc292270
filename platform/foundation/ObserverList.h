#pragma once
// Observers of one source, safe against their own callers: delivery walks a snapshot, and an
// observer removed during a delivery (by itself or by another) is skipped from then on.
// Callbacks run on the notifying thread, outside the list's lock.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/ObserverToken.h"

namespace quelto {

template <class Observer>
class ObserverList : public std::enable_shared_from_this<ObserverList<Observer>> {
public:
    static std::shared_ptr<ObserverList> create() { return std::shared_ptr<ObserverList>(new ObserverList); }

    [[nodiscard]] ObserverToken add(Observer observer) {
        auto entry = std::make_shared<Entry>(std::move(observer));
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(entry);
        }
        std::weak_ptr<ObserverList> weakList = this->weak_from_this();
        std::weak_ptr<Entry> weakEntry = entry;
        return ObserverToken([weakList, weakEntry] {
            if (auto list = weakList.lock()) {
                list->remove(weakEntry.lock());
            }
        });
    }

    // Calls `deliver(observer)` for every observer still registered.
    template <class Deliver>
    void forEach(Deliver&& deliver) const {
        std::vector<std::shared_ptr<Entry>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = entries_;
        }
        for (const auto& entry : snapshot) {
            if (entry->alive.load()) {
                deliver(entry->observer);
            }
        }
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    struct Entry {
        explicit Entry(Observer o) : observer(std::move(o)) {}
        Observer observer;
        std::atomic<bool> alive{true};
    };

    ObserverList() = default;

    void remove(const std::shared_ptr<Entry>& entry) {
        if (!entry) {
            return;
        }
        entry->alive.store(false);
        std::lock_guard lock(mutex_);
        entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace quelto
