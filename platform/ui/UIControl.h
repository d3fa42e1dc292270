#pragma once
// A view that sends actions to targets on control events, with the enabled, selected and
// highlighted states. The target is a plain pointer to the object that owns the control (a
// screen or a view), which outlives it; removeTarget forgets it.
//
// A control that listens for a finger's course (touch down, the drags, a lift outside) follows
// the finger from the moment it goes down (the touch screen tracks it): highlighted while the
// finger is inside, which is within kTouchSlop points of its bounds, told of every move and of
// each crossing of that edge, and of the lift inside or outside. Other controls take only a
// finished tap.

#include <functional>
#include <vector>

#include "ui/UIView.h"

namespace quelto {

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
    UIControlEventTouchDragEnter = 1u << 4,
    UIControlEventTouchDragExit = 1u << 5,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventTouchUpOutside = 1u << 7,
    UIControlEventTouchCancel = 1u << 8,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventEditingDidBegin = 1u << 16,
    UIControlEventEditingChanged = 1u << 17,
    UIControlEventEditingDidEnd = 1u << 18,
    UIControlEventEditingDidEndOnExit = 1u << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl*)>;

    explicit UIControl(CGRect frame = CGRectZero) : UIView(frame) {}

    void addTarget(const void* target, Action action, unsigned events);
    template <class T, class Sender>
    void addTarget(T* target, void (T::*method)(Sender*), unsigned events) {
        addTarget(target, [target, method](UIControl* sender) { (target->*method)(dynamic_cast<Sender*>(sender)); },
                  events);
    }
    template <class T>
    void addTarget(T* target, void (T::*method)(), unsigned events) {
        addTarget(target, [target, method](UIControl*) { (target->*method)(); }, events);
    }
    // Removes the actions of `target` (every target when null) for the given events.
    void removeTarget(const void* target, unsigned events);
    // How many actions are registered for any of `events`.
    std::size_t actionCountForControlEvents(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;

    // A finger's tap, through the same path as a touch: nothing when the control or a view
    // above it is hidden or takes no touches, or the control is disabled; otherwise touch
    // down, highlight, unhighlight, touch up inside.
    virtual bool tap();

    // How far outside its bounds a finger that went down on the control still counts as inside.
    static constexpr double kTouchSlop = 70;
    // Whether the control follows a finger's whole course rather than taking a finished tap.
    bool tracksTouches() const;
    // A finger's course over a control that tracks touches, the points in window coordinates.
    void beginTracking();
    void continueTracking(CGPoint windowPoint);
    void endTracking(CGPoint windowPoint);

protected:
    // Called after any state flag changed.
    virtual void stateDidChange() {}

private:
    struct Entry {
        const void* target;
        Action action;
        unsigned events;
    };

    bool isTouchInside(CGPoint windowPoint) const;

    std::vector<Entry> entries_;
    bool trackingInside_ = false;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace quelto
