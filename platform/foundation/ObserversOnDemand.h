#pragma once
// The observers of one source, their list made when the first one comes: most sources (the
// posts of a page, most people) are never observed, and a list made with each would only be
// memory to fill and to touch. Safe on any thread.
//
// Once made, the list is never replaced, so it is read without the lock; the first observer is
// put in as the list is made, so joining takes one lock whether or not the list was there.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "foundation/CompactMutex.h"
#include "foundation/ObserverList.h"
#include "foundation/ObserverToken.h"

namespace quelto {

template <class Observer>
class ObserversOnDemand {
public:
    using List = ObserverList<Observer>;

    [[nodiscard]] ObserverToken add(Observer observer) {
        auto entry = std::make_shared<Entry>(std::move(observer));
        return List::tokenFor(insert(entry), entry);
    }

    // Calls `deliver(observer)` for every observer registered, if any ever was.
    template <class Deliver>
    void forEach(Deliver&& deliver) const {
        if (const List* list = made_.load(std::memory_order_acquire)) {
            list->forEach(std::forward<Deliver>(deliver));
        }
    }

    std::size_t size() const {
        const List* list = made_.load(std::memory_order_acquire);
        return list ? list->size() : 0;
    }

private:
    friend class ObserverSlot<Observer>;
    using Entry = typename List::Entry;

    // Registers `entry` and answers the list it is in, which stays good while this object lives.
    const std::shared_ptr<List>& insert(const std::shared_ptr<Entry>& entry) {
        if (made_.load(std::memory_order_acquire) || !makeWith(entry)) {
            list_->insert(entry);
        }
        return list_;
    }

    // Whether this call made the list, with `first` in it; false when another had made it.
    bool makeWith(const std::shared_ptr<Entry>& first) {
        std::lock_guard lock(mutex_);
        if (list_) {
            return false;
        }
        list_ = List::createWith(first);
        made_.store(list_.get(), std::memory_order_release);
        return true;
    }

    // Taken only to make the list.
    CompactMutex mutex_;
    std::shared_ptr<List> list_;
    // The list once made, published after `list_` is set, which is then never written again.
    std::atomic<List*> made_ = nullptr;
};

}  // namespace quelto
