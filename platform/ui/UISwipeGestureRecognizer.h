#pragma once
// A swipe in one of the permitted directions.

#include "ui/UIGestureRecognizer.h"

namespace quelto {

enum UISwipeGestureRecognizerDirection : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1u << 0,
    UISwipeGestureRecognizerDirectionLeft = 1u << 1,
    UISwipeGestureRecognizerDirectionUp = 1u << 2,
    UISwipeGestureRecognizerDirectionDown = 1u << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    unsigned direction = UISwipeGestureRecognizerDirectionRight;
    int numberOfTouchesRequired = 1;

    // A swipe that way: recognised only when `swiped` is one of the permitted directions.
    bool swipe(UISwipeGestureRecognizerDirection swiped, CGPoint location = {}) {
        return (direction & swiped) != 0 && perform(UIGestureRecognizerStateRecognized, location);
    }
};

}  // namespace quelto
