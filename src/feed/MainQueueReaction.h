#pragma once
// A view's reaction to a change heard on any thread. The returned callable may run on any
// thread; it posts the reaction to the main queue, where it runs only while the view still
// lives and still holds the observation it was made for (the view moves `observation` on when
// it stops observing or observes another model), so a late change never reaches a view that
// went away or now shows something else.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/DispatchQueue.h"
#include "ui/UIView.h"

namespace quelto {

template <class View>
std::function<void()> mainQueueReaction(View& view, std::uint64_t View::*observation,
                                        void (View::*reaction)()) {
    const std::weak_ptr<UIView> weak = view.weak_from_this();
    const std::uint64_t current = view.*observation;
    return [weak, current, observation, reaction] {
        DispatchQueue::main().async([weak, current, observation, reaction] {
            const auto self = std::static_pointer_cast<View>(weak.lock());
            if (self && (*self).*observation == current) {
                ((*self).*reaction)();
            }
        });
    };
}

// The number of a view's current observation, shared with the reactions of its kept observers
// (KVOController::follow), which read it on the thread that heard the change.
using ObservationNumber = std::shared_ptr<std::atomic<std::uint64_t>>;

// The same for an observer made once and kept while the view observes one model after another:
// the observation a change belongs to is the one current when the change is heard.
template <class View>
std::function<void()> keptMainQueueReaction(View& view, const ObservationNumber& observation,
                                            void (View::*reaction)()) {
    const std::weak_ptr<UIView> weak = view.weak_from_this();
    return [weak, observation, reaction] {
        const std::uint64_t heard = observation->load();
        DispatchQueue::main().async([weak, observation, heard, reaction] {
            const auto self = std::static_pointer_cast<View>(weak.lock());
            if (self && observation->load() == heard) {
                ((*self).*reaction)();
            }
        });
    };
}

}  // namespace quelto
