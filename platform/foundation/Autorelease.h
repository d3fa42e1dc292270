#pragma once
// Lets an object go at the next turn of the calling thread's run loop instead of now, as the
// platform's autorelease does. A container that drops the last reference to an object whose
// own method asked for the drop (a screen that pops itself, a view that removes itself) hands
// it here, so the object outlives the method that is still running.

#include <memory>
#include <utility>

#include "foundation/RunLoop.h"

namespace quelto {

template <class T>
void autorelease(std::shared_ptr<T> object) {
    if (RunLoop* loop = RunLoop::current()) {
        loop->releaseLater(std::move(object));
    }
}

}  // namespace quelto
