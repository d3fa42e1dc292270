#pragma once
// The publishing engine's one serial queue is the main queue: shared posts and drafts change
// only there, so their observers hear of every change on the main thread and a screen never
// reads a post half-merged. Callers on other threads wait for their turn; code already on the
// main thread runs at once.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/Clock.h"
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

// Work over thousands of posts on the publishing queue goes a turn of the main loop at a time,
// so a long page never holds it: `step()` does one post's part and says whether it did any
// (false once none is left), then `done()` runs. A turn ends once its steps have taken
// kPublishingTurnTime on the app's monotonic clock, or after kPostsPerPublishingTurn steps,
// whichever comes first, and `done` takes a turn of its own when the steps spent the time: a
// post's part costs anything from a microsecond to many (a row's text, a merge that redraws the
// rows showing the post), so a count alone let turns of costly steps hold the loop far longer.
// The first turn runs at once on the main thread, or is posted as each next one is, behind what
// waits then. The sign-in of the call carries through: once it has ended the work stops before
// its next turn, without `done` (logged as `what`).
inline constexpr std::size_t kPostsPerPublishingTurn = 256;
inline constexpr Duration kPublishingTurnTime = std::chrono::milliseconds(2);
enum class FirstTurn { Now, Next };
void inPublishingTurns(std::function<bool()> step, std::function<void()> done, std::string what,
                       FirstTurn first = FirstTurn::Now);
// The longest any such turn took, `done` included, on the app's monotonic clock since the last
// call; the count starts again. The long-page benchmark reports it.
Duration takeLongestPublishingTurn();

}  // namespace quelto
