/*
 * Stores actions with a bit mask of the events they listen for, and runs the matching ones when an
 * event is sent. Touches arrive either as one finished tap or as a course: beginTracking, then
 * continueTracking for each move, then endTracking. Both ways update the highlight through
 * setHighlighted, which reports real changes to stateDidChange.
 */
#include "ui/UIControl.h"

#include <algorithm>

namespace quelto {

void UIControl::addTarget(const void* target, Action action, unsigned events) {
    // Repeated registrations are not merged: an action added twice runs twice.
    if (action && events != 0) {
        entries_.push_back(Entry{target, std::move(action), events});
    }
}

void UIControl::removeTarget(const void* target, unsigned events) {
    for (Entry& entry : entries_) {
        if (target == nullptr || entry.target == target) {
            // Clears only the given bits, so an entry for touch down and touch up inside still
            // hears the latter after touch down is removed.
            entry.events &= ~events;
        }
    }
    std::erase_if(entries_, [](const Entry& entry) { return entry.events == 0; });
}

std::size_t UIControl::actionCountForControlEvents(unsigned events) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [events](const Entry& entry) { return (entry.events & events) != 0; }));
}

void UIControl::sendActionsForControlEvents(unsigned events) {
    // Iterates a copy because an action may add or remove targets; such changes count from the
    // next send.
    const auto entries = entries_;
    for (const Entry& entry : entries) {
        if ((entry.events & events) != 0) {
            entry.action(this);
        }
    }
}

void UIControl::setEnabled(bool enabled) {
    if (enabled_ != enabled) {
        enabled_ = enabled;
        stateDidChange();
    }
}

void UIControl::setSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        stateDidChange();
    }
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        stateDidChange();
    }
}

unsigned UIControl::state() const {
    // The flags combine: a disabled, selected control gives 2 | 4 = 6.
    return (highlighted_ ? UIControlStateHighlighted : 0u) | (enabled_ ? 0u : UIControlStateDisabled) |
           (selected_ ? UIControlStateSelected : 0u);
}

bool UIControl::tap() {
    // The walk starts at the control itself and goes up to the root.
    for (const UIView* view = this; view; view = view->superview()) {
        if (view->isHidden() || !view->isUserInteractionEnabled()) {
            return false;
        }
    }
    if (!enabled_) {
        return false;
    }
    sendActionsForControlEvents(UIControlEventTouchDown);
    setHighlighted(true);
    // Cleared before the touch up actions run, so they see the control unhighlighted.
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchUpInside);
    return true;
}

}  // namespace quelto

namespace quelto {

bool UIControl::tracksTouches() const {
    // Touch up inside is left out on purpose of the mask: a control listening only for that takes
    // finished taps.
    return actionCountForControlEvents(UIControlEventTouchDown | UIControlEventTouchDragInside |
                                       UIControlEventTouchDragOutside | UIControlEventTouchDragEnter |
                                       UIControlEventTouchDragExit | UIControlEventTouchUpOutside) > 0;
}

bool UIControl::isTouchInside(CGPoint windowPoint) const {
    const CGPoint point = convertPointFromView(windowPoint, nullptr);
    const CGRect area = bounds();
    // With bounds 100 wide from 0, x counts as inside from -70 up to but not including 170.
    return point.x >= CGRectGetMinX(area) - kTouchSlop && point.x < CGRectGetMaxX(area) + kTouchSlop &&
           point.y >= CGRectGetMinY(area) - kTouchSlop && point.y < CGRectGetMaxY(area) + kTouchSlop;
}

void UIControl::beginTracking() {
    trackingInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::continueTracking(CGPoint windowPoint) {
    const bool inside = isTouchInside(windowPoint);
    // The edge crossing is reported before the drag event of the same move, so a finger coming
    // back sends drag enter, then drag inside.
    if (inside != trackingInside_) {
        trackingInside_ = inside;
        setHighlighted(inside);
        sendActionsForControlEvents(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit);
    }
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::endTracking(CGPoint windowPoint) {
    // Judged afresh from the lift point; a crossing first seen here sends no drag enter or exit.
    const bool inside = isTouchInside(windowPoint);
    setHighlighted(false);
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

}  // namespace quelto
