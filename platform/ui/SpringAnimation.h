#pragma once
// A spring that carries a view's frame to a target, as the phone's spring animation library
// does. Nothing moves here, as with every view animation: the frame is set when the spring
// starts (after its delay, on the context clock), the animation stays recorded on the view's
// layer under kKey while it runs, and the completion runs as view animations' completions do
// (UIViewAnimator), once the spring has settled. Adding a spring to a view replaces the one
// it runs; the replaced one completes unfinished. Main thread only.

#include <functional>
#include <memory>

#include "ui/CAAnimation.h"
#include "ui/CGGeometry.h"

namespace quelto {

class UIView;

class SpringAnimation : public CAAnimation {
public:
    static constexpr const char* kKey = "spring";

    CGRect toValue = CGRectZero;
    double springBounciness = 4;  // 0 to 20: how far it overshoots
    double springSpeed = 12;      // 0 to 20: how fast it gets there
    double beginDelay = 0;        // seconds after it was added
    std::function<void(bool finished)> completionBlock;

    // Starts `spring` on `view`, ending the one it ran before.
    static void addToView(UIView& view, std::shared_ptr<SpringAnimation> spring);
    // Ends the spring `view` runs, if any, unfinished.
    static void removeFromView(UIView& view);

    // How long a spring of these settings takes to settle, in seconds.
    static double settleSeconds(double bounciness, double speed);

private:
    // The spring ended: reports it once, to its completion.
    void finish(bool finished);

    bool ended_ = false;
};

}  // namespace quelto
