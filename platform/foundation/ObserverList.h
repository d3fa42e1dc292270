#pragma once
// Observers of one source, safe against their own callers: delivery walks a snapshot, and an
// observer removed during a delivery (by itself or by another) is skipped from then on.
// Callbacks run on the notifying thread, outside the list's lock.
//
// An observer is either registered for good (`add`, ended by its token) or kept in an
// ObserverSlot, which moves it from one list to another without making it again.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/ObserverToken.h"

namespace quelto {

template <class Observer>
class ObserverSlot;

template <class Observer>
class ObserverList : public std::enable_shared_from_this<ObserverList<Observer>> {
public:
    static std::shared_ptr<ObserverList> create() {
        // One allocation with its count: make_shared needs a constructor it can reach.
        struct Made : ObserverList {};
        return std::make_shared<Made>();
    }

    [[nodiscard]] ObserverToken add(Observer observer) {
        auto entry = std::make_shared<Entry>(std::move(observer));
        insert(entry);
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
        std::vector<Registered> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = entries_;
        }
        for (const Registered& registered : snapshot) {
            if (registered.entry->registration.load() == registered.registration) {
                deliver(registered.entry->observer);
            }
        }
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    friend class ObserverSlot<Observer>;

    struct Entry {
        explicit Entry(Observer o) : observer(std::move(o)) {}
        Observer observer;
        // Moves on whenever the entry joins or leaves a list, so a snapshot taken while it was
        // registered delivers nothing to it once it left, even if it joined again since.
        std::atomic<std::uint64_t> registration{0};
    };

    struct Registered {
        std::shared_ptr<Entry> entry;
        std::uint64_t registration = 0;
    };

protected:
    ObserverList() = default;

private:
    void insert(const std::shared_ptr<Entry>& entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back({entry, ++entry->registration});
    }

    void remove(const std::shared_ptr<Entry>& entry) {
        if (!entry) {
            return;
        }
        ++entry->registration;
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const Registered& registered) { return registered.entry == entry; });
    }

    mutable std::mutex mutex_;
    std::vector<Registered> entries_;
};

}  // namespace quelto
