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

#include "foundation/Observable.h"
#include "foundation/ObserverSlot.h"
#include "foundation/ObserverToken.h"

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
        std::vector<KeptObserver*> leaving;
        {
            std::lock_guard lock(mutex_);
            ending.swap(tokens_);
            leaving.swap(leavingRoom_);
            for (const auto& kept : kept_) {
                if (kept && kept->isJoined()) {
                    leaving.push_back(kept.get());
                }
            }
            if (ending.empty() && leaving.empty()) {
                // Nothing observed, as with most cards of a reused cell: the rooms go back now.
                tokens_.swap(ending);
                leavingRoom_.swap(leaving);
                return;
            }
        }
        // Tokens reset and kept observers leave here, outside the lock.
        ending.clear();
        for (KeptObserver* kept : leaving) {
            kept->leave();
        }
        leaving.clear();
        // A cell observes its next model at once: it keeps the room of both lists.
        std::lock_guard lock(mutex_);
        if (tokens_.empty()) {
            tokens_.swap(ending);
        }
        leavingRoom_.swap(leaving);
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return tokens_.size();
    }

private:
    template <class Observer, class Make>
    ObserverSlot<Observer>& keptSlot(std::size_t place, Make&& makeObserver) {
        std::lock_guard lock(mutex_);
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

    mutable std::mutex mutex_;
    std::vector<ObserverToken> tokens_;
    std::vector<std::unique_ptr<KeptObserver>> kept_;
    // Always empty: the room of the list of kept observers leaving, from one call to the next.
    std::vector<KeptObserver*> leavingRoom_;
};

}  // namespace quelto
