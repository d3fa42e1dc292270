#pragma once
// A drag that starts at an edge of the screen.

#include "ui/UIPanGestureRecognizer.h"

namespace quelto {

enum UIRectEdge : unsigned {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1u << 0,
    UIRectEdgeLeft = 1u << 1,
    UIRectEdgeBottom = 1u << 2,
    UIRectEdgeRight = 1u << 3,
    UIRectEdgeAll = 15,
};

class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
public:
    unsigned edges = UIRectEdgeNone;
};

}  // namespace quelto
