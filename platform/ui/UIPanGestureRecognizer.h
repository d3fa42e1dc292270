#pragma once
// A drag: Began, Changed as it moves, then Ended. The translation and velocity are what the
// test (or platform layer) reports with the move.

#include "ui/UIGestureRecognizer.h"

namespace quelto {

class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    CGPoint translationInView(const UIView* /*view*/) const { return translation_; }
    void setTranslation(CGPoint translation, const UIView* /*view*/) { translation_ = translation; }
    CGPoint velocityInView(const UIView* /*view*/) const { return velocity_; }
    void setVelocity(CGPoint velocity) { velocity_ = velocity; }

private:
    CGPoint translation_;
    CGPoint velocity_;
};

}  // namespace quelto
