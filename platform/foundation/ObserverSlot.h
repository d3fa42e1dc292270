#pragma once
// An observer made once and registered with one source after another of its kind: a reused cell
// points its observations at the post it shows next instead of making them again. It is in at
// most one list at a time; a list it left delivers nothing more to it, not even from a delivery
// already under way on another thread that has not reached it yet. A change heard at the very
// moment the slot moves may still reach the observer once, so an observer reacts to what its
// owner observes when the reaction runs, never to the source that told it.
//
// Joined and left on the owner's thread; sources may deliver on any thread.

#include <memory>

#include "foundation/ObserverList.h"
#include "foundation/ObserversOnDemand.h"

namespace quelto {

// What KVOController keeps of a slot, whatever its observer's type.
class KeptObserver {
public:
    virtual ~KeptObserver() = default;
    virtual void leave() = 0;
    // Whether it is in a list that still lives.
    virtual bool isJoined() const = 0;
};

template <class Observer>
class ObserverSlot final : public KeptObserver {
public:
    explicit ObserverSlot(Observer observer) : entry_(std::make_shared<Entry>(std::move(observer))) {}
    ~ObserverSlot() override { leave(); }
    ObserverSlot(const ObserverSlot&) = delete;
    ObserverSlot& operator=(const ObserverSlot&) = delete;

    // Registers the observer with a source's observers, leaving the list it was in.
    void join(ObserversOnDemand<Observer>& observers) {
        leave();
        list_ = observers.insert(entry_);
    }

    void leave() override {
        if (const auto list = list_.lock()) {
            list->remove(entry_);
        }
        list_.reset();
    }

    bool isJoined() const override { return !list_.expired(); }

private:
    using Entry = typename ObserverList<Observer>::Entry;

    std::shared_ptr<Entry> entry_;
    std::weak_ptr<ObserverList<Observer>> list_;
};

}  // namespace quelto
