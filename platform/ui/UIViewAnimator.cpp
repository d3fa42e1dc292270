/*
 * Runs an animation block synchronously, records it for tests, then calls its completion directly
 * or leaves it to the main queue's clock.
 */
#include "ui/UIViewAnimator.h"

#include <chrono>

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"

namespace quelto {

UIViewAnimator& UIViewAnimator::current() { return AppContext::current().shared<UIViewAnimator>(); }

void UIViewAnimator::run(double duration, double delay, const std::function<void()>& animations,
                         std::function<void(bool)> completion) {
    ++count_;
    lastDuration_ = duration;
    if (animations) {
        animations();
    }
    if (!completion) {
        return;
    }
    if (timing_ == CompletionTiming::Immediately) {
        completion(true);
        return;
    }
    // Both times are in seconds: a duration of 0.3 with a delay of 0.2 waits half a second.
    const auto wait = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(duration + delay));
    DispatchQueue::main().after(wait, [completion = std::move(completion)] { completion(true); });
}

}  // namespace quelto
