#pragma once
// A finger on the screen, as gesture recognisers' delegates are shown it: the view it landed
// on, where it is in window coordinates and how many taps of a series it is.

#include "ui/CGGeometry.h"
#include "ui/UIView.h"

namespace quelto {

struct UITouch {
    UIView* view = nullptr;
    CGPoint windowLocation;
    int tapCount = 1;

    CGPoint locationInView(const UIView* other) const {
        return other ? other->convertPointFromView(windowLocation, nullptr) : windowLocation;
    }
};

}  // namespace quelto
