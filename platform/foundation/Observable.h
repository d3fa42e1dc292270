#pragma once
// An observable property of a model or manager (the login flag, an unread count, a nickname).
//
// Every set notifies every observer with the new value, on the setter's thread, even when
// the value did not change; observers that touch screens hop to the main queue themselves.
// Observers hold tokens, usually inside the observer's KVOController.
//
// A model whose screens redraw the same way whatever changed gives its properties one shared
// signal as well, told after each set: a row then follows one signal instead of each property.

#include <functional>
#include <memory>
#include <mutex>

#include "foundation/ChangeSignal.h"
#include "foundation/CompactMutex.h"
#include "foundation/ObserverSlot.h"
#include "foundation/ObserverToken.h"
#include "foundation/ObserversOnDemand.h"

namespace quelto {

template <class T>
class Observable {
public:
    using Observer = std::function<void(const T&)>;

    Observable() : Observable(T{}) {}
    explicit Observable(T initial) : value_(std::move(initial)) {}
    // Tells `changes` after its own observers at every set; `changes` must outlive it.
    Observable(T initial, const ChangeSignal& changes)
        : value_(std::move(initial)), changes_(&changes) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value) {
        {
            std::lock_guard lock(mutex_);
            value_ = value;
        }
        observers_.forEach([&](const Observer& observer) { observer(value); });
        if (changes_ != nullptr) {
            changes_->notify();
        }
    }

    [[nodiscard]] ObserverToken observe(Observer observer) {
        return observers_.add(std::move(observer));
    }
    // Points a kept observer at this property (ObserverSlot.h).
    void observe(ObserverSlot<Observer>& slot) { slot.join(observers_); }

    std::size_t observerCount() const { return observers_.size(); }

private:
    mutable CompactMutex mutex_;
    T value_;
    const ChangeSignal* const changes_ = nullptr;
    ObserversOnDemand<Observer> observers_;
};

}  // namespace quelto
