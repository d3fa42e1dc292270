#pragma once
// The publishing engine's one serial queue is the main queue: shared posts and drafts change
// only there, so their observers hear of every change on the main thread and a screen never
// reads a post half-merged. Callers on other threads wait for their turn; code already on the
// main thread runs at once.

#include <type_traits>
#include <utility>

#include "foundation/DispatchQueue.h"

namespace quelto {

template <class Work>
auto onPublishingQueue(Work&& work) -> std::invoke_result_t<Work&> {
    DispatchQueue& queue = DispatchQueue::main();
    if (queue.isCurrent()) {
        return work();
    }
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        queue.sync([&] { work(); });
    } else {
        std::invoke_result_t<Work&> result{};
        queue.sync([&] { result = work(); });
        return result;
    }
}

}  // namespace quelto
