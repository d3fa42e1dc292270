#pragma once
// A change without a value, announced by a model that is copied by value (a user whose name or
// picture was merged in place). Observers are told on the changing thread, as with
// Observable; they hop to the main queue themselves when they touch screens.
//
// Observers watch one object, not its copies: a copy starts with no observers, and assigning
// one model to another keeps each one's own.

#include <cstddef>
#include <functional>
#include <memory>

#include "foundation/ObserverSlot.h"
#include "foundation/ObserverToken.h"
#include "foundation/ObserversOnDemand.h"

namespace quelto {

class ChangeSignal {
public:
    using Observer = std::function<void()>;

    ChangeSignal() = default;
    ChangeSignal(const ChangeSignal& /*other*/) {}
    ChangeSignal& operator=(const ChangeSignal& /*other*/) { return *this; }

    [[nodiscard]] ObserverToken observe(Observer observer) {
        return observers_.add(std::move(observer));
    }
    // Points a kept observer at this object (ObserverSlot.h).
    void observe(ObserverSlot<Observer>& slot) { slot.join(observers_); }

    void notify() const {
        observers_.forEach([](const Observer& observer) { observer(); });
    }

    std::size_t observerCount() const { return observers_.size(); }

private:
    ObserversOnDemand<Observer> observers_;
};

}  // namespace quelto
