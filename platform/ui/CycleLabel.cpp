/*
 * Records a push transition on the layer, replacing the last one under that key, and sets the new
 * text through the current animator.
 */
#include "ui/CycleLabel.h"

#include <memory>

#include "ui/CAAnimation.h"
#include "ui/UIViewAnimator.h"

namespace quelto {

void CycleLabel::animateWithText(const std::string& text) {
    auto push = std::make_shared<CATransition>();
    push->type = "push";
    push->subtype = "fromBottom";
    push->duration = transitionDuration_;
    layer().addAnimation(push, "transition");
    // The block holds text by reference, so the animator has to run it before this call returns.
    UIViewAnimator::current().run(transitionDuration_, 0, [this, &text] { setText(text); }, {});
}

}  // namespace quelto
