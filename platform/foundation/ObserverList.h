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

#include "foundation/CompactMutex.h"
#include "foundation/ObserverToken.h"
#include "foundation/SmallVector.h"

namespace quelto {

template <class Observer>
class ObserverSlot;
template <class Observer>
class ObserversOnDemand;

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
        return tokenFor(this->weak_from_this(), entry);
    }

    // Calls `deliver(observer)` for every observer still registered.
    template <class Deliver>
    void forEach(Deliver&& deliver) const {
        for (const Registered& registered : snapshot()) {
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
    friend class ObserversOnDemand<Observer>;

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
    // Most sources have one observer (the cell showing them), a few two: those need no heap.
    using Registrations = SmallVector<Registered, 2>;

protected:
    ObserverList() = default;

private:
    static ObserverToken tokenFor(std::weak_ptr<ObserverList> weakList, std::weak_ptr<Entry> weakEntry) {
        return ObserverToken([weakList = std::move(weakList), weakEntry = std::move(weakEntry)] {
            if (auto list = weakList.lock()) {
                list->remove(weakEntry.lock());
            }
        });
    }

    static Registered newRegistration(const std::shared_ptr<Entry>& entry) {
        return {entry, ++entry->registration};
    }

    void insert(const std::shared_ptr<Entry>& entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(newRegistration(entry));
    }

    Registrations snapshot() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    void remove(const std::shared_ptr<Entry>& entry) {
        if (!entry) {
            return;
        }
        ++entry->registration;
        std::lock_guard lock(mutex_);
        // An entry is in a list at most once.
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Registered& registered) { return registered.entry == entry; });
        if (found != entries_.end()) {
            entries_.erase(found);
        }
    }

    mutable CompactMutex mutex_;
    Registrations entries_;
};

}  // namespace quelto
