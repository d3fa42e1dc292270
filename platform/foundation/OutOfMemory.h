#pragma once
// Work on pictures from outside may ask for more memory than there is. Such work ends with
// nothing (an empty optional, a null pointer), never with an exception out of a queue task.

#include <new>

namespace quelto {

template <typename Work>
auto noneWhenOutOfMemory(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace quelto
