/*
 * Posts answers to the main queue, or collects them in a list while held; only release empties
 * that list, hold(false) alone does not.
 */
#include "services/HeldAnswers.h"

#include <utility>

#include "foundation/DispatchQueue.h"

namespace quelto {

void HeldAnswers::deliver(std::function<void()> answer) {
    if (held_) {
        waiting_.push_back(std::move(answer));
        return;
    }
    DispatchQueue::main().async(std::move(answer));
}

void HeldAnswers::release() {
    held_ = false;
    for (std::function<void()>& answer : std::exchange(waiting_, {})) {
        DispatchQueue::main().async(std::move(answer));
    }
}

}  // namespace quelto
