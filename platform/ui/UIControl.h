#pragma once
// A view that sends actions to targets on control events, with the enabled, selected and
// highlighted states. The target is a plain pointer to the object that owns the control (a
// screen or a view), which outlives it; removeTarget forgets it.

#include <functional>
#include <vector>

#include "ui/UIView.h"

namespace quelto {

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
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

protected:
    // Called after any state flag changed.
    virtual void stateDidChange() {}

private:
    struct Entry {
        const void* target;
        Action action;
        unsigned events;
    };

    std::vector<Entry> entries_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace quelto
