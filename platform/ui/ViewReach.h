#pragma once
// Where a view of the window shows and what a finger touching it reaches, as the terminal's
// outline sees it: the part inside all its ancestors, whether it shows at all, what takes a tap
// landing on it, and which of two views is drawn over the other. Main thread.
#include <cstddef>
#include <memory>
#include <vector>

#include "ui/CGGeometry.h"

namespace quelto {

class UIView;

class ViewReach {
public:
    // The part of `view` inside all its ancestors, in window coordinates; empty when none is.
    static CGRect reachableRect(const UIView& view);
    static CGPoint middleOf(const CGRect& rect);
    // Not hidden and not faded out (hit-testing skips such a view too).
    static bool isShown(const UIView& view);
    // Whether the view has an enabled tap recogniser.
    static bool takesTaps(const UIView& view);
    // Whether the view is a control or holds one.
    static bool holdsControls(const UIView& view);
    // Whether `view` lies over most of the screen.
    static bool coversTheScreen(const UIView& view);
    // Whether nothing under `view` shows through it: a background without transparency, on a
    // view that is not faded itself or through what holds it.
    static bool isOpaque(const UIView& view);
    // The view that takes a single tap landing on `view`, as the touch screen hands it on: the
    // nearest of it and what holds it that is an enabled control, a text input, a list's row or
    // has a tap recogniser; one that takes no touches takes none of them.
    static const UIView* tapTaker(const UIView* view);
    // Where `view` is drawn among what its window holds: the places of it and of each view
    // holding it among their parents' subviews, from the window down. Of two views the one with
    // the later path is drawn over the other; a view's path begins with those of the views
    // holding it.
    static std::vector<std::size_t> drawingPath(const UIView& view);
    // What a view holds in the order it shows: a scrolling view's top to bottom (the cells a list
    // reuses come and go in any order among its subviews, and a form that scrolls may add a
    // block above rows it made before), another's as they were added.
    static std::vector<std::shared_ptr<UIView>> subviewsAsShown(const UIView& view);
};

}  // namespace quelto
