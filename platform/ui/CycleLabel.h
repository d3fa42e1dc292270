#pragma once
// A one-line label that changes its text with a transition: the new text pushes in from below
// while the old one leaves upwards. The transition is recorded on the layer under "transition"
// (a "push" from the bottom, of `transitionDuration`); the text changes at once. Main thread only.

#include <string>

#include "ui/UILabel.h"

namespace quelto {

class CycleLabel : public UILabel {
public:
    explicit CycleLabel(CGRect frame = CGRectZero) : UILabel(frame) {}

    double transitionDuration() const { return transitionDuration_; }
    void setTransitionDuration(double seconds) { transitionDuration_ = seconds; }

    // The new text, sliding in.
    void animateWithText(const std::string& text);

private:
    double transitionDuration_ = 0.5;
};

}  // namespace quelto
