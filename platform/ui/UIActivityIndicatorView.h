#pragma once
// The spinning "busy" mark: spins between startAnimating and stopAnimating, and by default
// shows only while it spins. Drawn as a still ring of fading spokes.

#include <optional>

#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace quelto {

enum class UIActivityIndicatorViewStyle { WhiteLarge, White, Gray };

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(CGRect frame = CGRectZero) : UIView(frame) {
        setUserInteractionEnabled(false);
        setHidden(hidesWhenStopped_);
    }

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) { style_ = style; }
    // The spokes' colour; without one the style's (white, or grey for Gray).
    const std::optional<UIColor>& color() const { return color_; }
    void setColor(std::optional<UIColor> color) { color_ = color; }
    UIColor spokeColor() const {
        return color_.value_or(style_ == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor()
                                                                             : UIColor::whiteColor());
    }

    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides) {
        hidesWhenStopped_ = hides;
        if (hides && !animating_) {
            setHidden(true);
        }
    }

    void startAnimating() {
        animating_ = true;
        setHidden(false);
    }
    void stopAnimating() {
        animating_ = false;
        if (hidesWhenStopped_) {
            setHidden(true);
        }
    }
    bool isAnimating() const { return animating_; }

private:
    UIActivityIndicatorViewStyle style_ = UIActivityIndicatorViewStyle::White;
    std::optional<UIColor> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace quelto
