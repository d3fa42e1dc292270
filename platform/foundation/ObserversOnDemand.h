#pragma once
// The observers of one source, their list made when the first one comes: most sources (the
// posts of a page, most people) are never observed, and a list made with each would only be
// memory to fill and to touch. Safe on any thread.

#include <cstddef>
#include <memory>
#include <mutex>

#include "foundation/ObserverList.h"

namespace quelto {

template <class Observer>
class ObserversOnDemand {
public:
    using List = ObserverList<Observer>;

    // The list, made now when there was none. It is never replaced, so the reference stays good
    // for as long as this object lives.
    const std::shared_ptr<List>& list() {
        std::lock_guard lock(mutex_);
        if (!list_) {
            list_ = List::create();
        }
        return list_;
    }

    // Calls `deliver(observer)` for every observer registered, if any ever was.
    template <class Deliver>
    void forEach(Deliver&& deliver) const {
        if (const List* list = made()) {
            list->forEach(std::forward<Deliver>(deliver));
        }
    }

    std::size_t size() const {
        const List* list = made();
        return list ? list->size() : 0;
    }

private:
    const List* made() const {
        std::lock_guard lock(mutex_);
        return list_.get();
    }

    mutable std::mutex mutex_;
    std::shared_ptr<List> list_;
};

}  // namespace quelto
