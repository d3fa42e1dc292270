#pragma once
// An on-off switch; a tap flips it and sends the value-changed actions. It draws as the
// platform's does: a rounded track, filled with the on-colour while on, and a white knob at the
// side of its state (two sublayers of its own layer).

#include <memory>
#include <optional>

#include "ui/CALayer.h"
#include "ui/UIColor.h"
#include "ui/UIControl.h"

namespace quelto {

class UISwitch : public UIControl {
public:
    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;

    explicit UISwitch(CGRect frame = CGRectZero) : UIControl(CGRect{frame.origin, {kWidth, kHeight}}) {
        layer().addSublayer(track_);
        layer().addSublayer(knob_);
        updateLook();
    }

    bool isOn() const { return on_; }
    void setOn(bool on, bool /*animated*/ = false) {
        on_ = on;
        updateLook();
    }
    const std::optional<UIColor>& onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<UIColor> color) {
        onTintColor_ = color;
        updateLook();
    }

    bool tap() override {
        if (!UIControl::tap()) {
            return false;
        }
        setOn(!on_);
        sendActionsForControlEvents(UIControlEventValueChanged);
        return true;
    }

private:
    void updateLook() {
        constexpr double kInset = 1;
        constexpr double kKnob = kHeight - 2 * kInset;
        track_->frame = CGRectMake(0, 0, kWidth, kHeight);
        track_->cornerRadius = kHeight / 2;
        track_->backgroundColor = on_ ? onTintColor_.value_or(UIColor::fromRGB(76, 217, 100)) : UIColor::whiteColor();
        track_->borderWidth = on_ ? 0 : 1.5;
        track_->borderColor = UIColor::fromRGB(229, 229, 234);
        knob_->frame = CGRectMake(on_ ? kWidth - kInset - kKnob : kInset, kInset, kKnob, kKnob);
        knob_->cornerRadius = kKnob / 2;
        knob_->backgroundColor = UIColor::whiteColor();
        knob_->borderWidth = 0.5;
        knob_->borderColor = UIColor::fromRGB(200, 200, 200);
    }

    std::shared_ptr<CALayer> track_ = CALayer::layer();
    std::shared_ptr<CALayer> knob_ = CALayer::layer();
    bool on_ = false;
    std::optional<UIColor> onTintColor_;
};

}  // namespace quelto
