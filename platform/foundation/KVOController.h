#pragma once
// The observations one screen, cell or manager holds. unobserveAll() (and destruction) ends
// them all at once, so nothing is delivered to an observer that has gone.
//
// A cell that shows one model after another follows each model's properties through kept
// observers (`follow`): each place keeps its observer and is pointed at the next model's
// property, so observing the next model makes nothing new.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "foundation/CompactMutex.h"
#include "foundation/Observable.h"
#include "foundation/ObserverSlot.h"
#include "foundation/ObserverToken.h"
#include "foundation/SmallVector.h"

namespace quelto {

class KVOController {
public:
    KVOController() = default;
    ~KVOController() { unobserveAll(); }
    KVOController(const KVOController&) = delete;
    KVOController& operator=(const KVOController&) = delete;

    template <class T>
    void observe(Observable<T>& property, std::function<void(const T&)> block) {
        keep(property.observe(std::move(block)));
    }

    // Observes `source` (an Observable or a ChangeSignal) through the observer kept at `place`,
    // made by `makeObserver()` the first time the place is used. The observer is made once, so
    // it must act on what its owner observes when it runs, not on what it captured.
    template <class Source, class Make>
    void follow(std::size_t place, Source& source, Make&& makeObserver) {
        using Observer = typename Source::Observer;
        source.observe(keptSlot<Observer>(place, std::forward<Make>(makeObserver)));
    }

    // Any other registration to end with this controller, such as a broadcast observer.
    void keep(ObserverToken token) {
        std::lock_guard lock(mutex_);
        tokens_.push_back(std::move(token));
    }

    // Ends every observation; the kept observers stay made for their places' next sources.
    void unobserveAll() {
        std::vector<ObserverToken> ending;
        Leaving leaving;
        {
            std::lock_guard lock(mutex_);
            if (tokens_.empty() && !following_) {
                // Nothing observed, as with most cards of a reused cell.
                return;
            }
            if (!tokens_.empty()) {
                ending.swap(tokens_);
            }
            for (const auto& kept : kept_) {
                if (kept && kept->isJoined()) {
                    leaving.push_back(kept.get());
                }
            }
            following_ = false;
        }
        // Tokens reset and kept observers leave outside the lock: either may drop the last hold
        // on a list, and the observers going with it may call back into this controller.
        if (!ending.empty()) {
            endKeepingRoom(ending);
        }
        for (KeptObserver* kept : leaving) {
            kept->leave();
        }
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return tokens_.size();
    }

private:
    // The kept observers leaving at once: a cell follows a handful of properties.
    using Leaving = SmallVector<KeptObserver*, 8>;

    // Resets the tokens, then gives their list's room back: a cell observes its next model at once.
    void endKeepingRoom(std::vector<ObserverToken>& ending) {
        ending.clear();
        std::lock_guard lock(mutex_);
        if (tokens_.empty()) {
            tokens_.swap(ending);
        }
    }

    template <class Observer, class Make>
    ObserverSlot<Observer>& keptSlot(std::size_t place, Make&& makeObserver) {
        std::lock_guard lock(mutex_);
        following_ = true;
        if (place >= kept_.size()) {
            kept_.resize(place + 1);
        }
        if (!kept_[place]) {
            kept_[place] = std::make_unique<ObserverSlot<Observer>>(Observer(makeObserver()));
        }
        // Slots are final: comparing the exact type is enough, and quicker than a cast.
        KeptObserver& kept = *kept_[place];
        if (typeid(kept) != typeid(ObserverSlot<Observer>)) {
            throw std::logic_error("a kept observer's place followed a source of another kind");
        }
        return static_cast<ObserverSlot<Observer>&>(kept);
    }

    mutable CompactMutex mutex_;
    std::vector<ObserverToken> tokens_;
    std::vector<std::unique_ptr<KeptObserver>> kept_;
    // Whether a kept observer joined a source since observations last ended.
    bool following_ = false;
};

}  // namespace quelto
