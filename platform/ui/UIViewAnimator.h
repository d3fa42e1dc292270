#pragma once
// Runs the view animations of one application context. Nothing moves on a screen here: the
// animation block changes the views at once. The completion runs either at once (the
// default) or when the animation's delay and duration have passed on the context's clock, for
// tests that check what happens meanwhile. Main thread only.

#include <cstddef>
#include <functional>

namespace quelto {

class UIViewAnimator {
public:
    enum class CompletionTiming { Immediately, OnClock };

    UIViewAnimator() = default;

    static UIViewAnimator& current();

    void setCompletionTiming(CompletionTiming timing) { timing_ = timing; }
    CompletionTiming completionTiming() const { return timing_; }

    void run(double duration, double delay, const std::function<void()>& animations,
             std::function<void(bool)> completion);

    // How many animations ran, and the duration of the last one, for tests.
    std::size_t animationCount() const { return count_; }
    double lastDuration() const { return lastDuration_; }

private:
    CompletionTiming timing_ = CompletionTiming::Immediately;
    std::size_t count_ = 0;
    double lastDuration_ = 0;
};

}  // namespace quelto
