#pragma once
// A press held in place; recognised (Began) once it lasted the minimum duration.

#include "ui/UIGestureRecognizer.h"

namespace quelto {

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    double minimumPressDuration = 0.5;  // seconds
    double allowableMovement = 10;      // points
};

}  // namespace quelto
