#pragma once
// An on-off switch; a tap flips it and sends the value-changed actions.

#include <optional>

#include "ui/UIColor.h"
#include "ui/UIControl.h"

namespace quelto {

class UISwitch : public UIControl {
public:
    explicit UISwitch(CGRect frame = CGRectZero) : UIControl(CGRect{frame.origin, {51, 31}}) {}

    bool isOn() const { return on_; }
    void setOn(bool on, bool /*animated*/ = false) { on_ = on; }
    const std::optional<UIColor>& onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<UIColor> color) { onTintColor_ = color; }

    bool tap() override {
        if (!UIControl::tap()) {
            return false;
        }
        on_ = !on_;
        sendActionsForControlEvents(UIControlEventValueChanged);
        return true;
    }

private:
    bool on_ = false;
    std::optional<UIColor> onTintColor_;
};

}  // namespace quelto
