/*
 * Holds one thread at a chosen point until another opens it; both flags change under the mutex and
 * are never set back, so an opened pause stays open.
 */
#include "support/AnswerPause.h"

namespace quelto::testing {

AnswerPause*& AnswerPause::current() {
    static AnswerPause* pause = nullptr;
    return pause;
}

void AnswerPause::arriveAndWait() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    // The predicate covers an open() that came before the wait, as well as spurious wake-ups.
    opened_.wait(lock, [this] { return open_; });
}

bool AnswerPause::reached() {
    std::lock_guard lock(mutex_);
    return reached_;
}

void AnswerPause::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

}  // namespace quelto::testing
