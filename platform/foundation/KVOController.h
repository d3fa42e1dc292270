#pragma once
// The observations one screen, cell or manager holds. unobserveAll() (and destruction) ends
// them all at once, so nothing is delivered to an observer that has gone.

#include <functional>
#include <mutex>
#include <vector>

#include "foundation/Observable.h"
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

    // Any other registration to end with this controller, such as a broadcast observer.
    void keep(ObserverToken token) {
        std::lock_guard lock(mutex_);
        tokens_.push_back(std::move(token));
    }

    void unobserveAll() {
        std::vector<ObserverToken> ending;
        {
            std::lock_guard lock(mutex_);
            ending.swap(tokens_);
        }
        // Tokens reset here, outside the lock.
        ending.clear();
        // A cell observes its next model at once: it keeps the room.
        std::lock_guard lock(mutex_);
        if (tokens_.empty()) {
            tokens_.swap(ending);
        }
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return tokens_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quelto
