#pragma once
// A tap of a number of taps (and fingers).

#include "ui/UIGestureRecognizer.h"

namespace quelto {

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;

    // A tap of `taps` taps: recognised only when it matches the taps required.
    bool tap(int taps = 1, CGPoint location = {}) {
        return taps == numberOfTapsRequired && perform(UIGestureRecognizerStateRecognized, location);
    }
};

}  // namespace quelto
