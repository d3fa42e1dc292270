#pragma once
// The observers of one source, their list made when the first one comes: most sources (the
// posts of a page, most people) are never observed, and a list made with each would only be
// memory to fill and to touch. Eight bytes until then. Safe on any thread.

#include <cstddef>
#include <memory>

#include "foundation/MadeOnFirstUse.h"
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
        if (const std::shared_ptr<List>* list = list_.ifMade()) {
            (*list)->forEach(std::forward<Deliver>(deliver));
        }
    }

    std::size_t size() const {
        const std::shared_ptr<List>* list = list_.ifMade();
        return list ? (*list)->size() : 0;
    }

private:
    friend class ObserverSlot<Observer>;
    using Entry = typename List::Entry;

    // Registers `entry` and answers the list it is in, which stays good while this object lives.
    const std::shared_ptr<List>& insert(const std::shared_ptr<Entry>& entry) {
        const std::shared_ptr<List>& list =
            list_.get([] { return std::make_unique<std::shared_ptr<List>>(List::create()); });
        list->insert(entry);
        return list;
    }

    MadeOnFirstUse<std::shared_ptr<List>> list_;
};

}  // namespace quelto
