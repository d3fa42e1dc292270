/*
 * Gives a button one title, colour or picture across its states, keeps the layer's border colour
 * in step with enabled and highlighted, and places the picture and title itself. Each layout
 * setter raises a flag and calls layoutSubviews, which lets UIButton arrange its parts first and
 * then overwrites their frames. The flags are independent and nothing here lowers them, so if
 * several are raised, the last matching branch in layoutSubviews decides the frames.
 */
#include "BaseUI-Kit/QVBtn.h"

#include "core/QVUtils.h"

namespace quelto {

QVBtn::QVBtn(CGRect frame) : UIButton(frame) {
    // While this button is held, other views in the window receive no touches, so two buttons
    // cannot be pressed together.
    setExclusiveTouch(true);
    setBackgroundColor(UIColor::clearColor());
}

void QVBtn::setLeftImageRightText() {
    bLeftImageRightText_ = true;
    layoutSubviews();
}

void QVBtn::setLeftTextRightImage() {
    bLeftTextRightImage_ = true;
    layoutSubviews();
}

void QVBtn::setTopImageBottomText() {
    bTopImageBottomText_ = true;
    layoutSubviews();
}

void QVBtn::setVDistance(double distance) {
    vTopDistance_ = distance;
    vMiddleDistance_ = distance;
    vBottomDistance_ = distance;
}

template <class Apply>
void QVBtn::forEachState(Apply&& apply) {
    // Combined states, such as selected while highlighted, are given no value of their own.
    for (unsigned state : {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled,
                           UIControlStateSelected}) {
        apply(state);
    }
}

void QVBtn::setUniqueText(const std::string& text) {
    forEachState([&](unsigned state) { setTitle(text, state); });
}

void QVBtn::setUniqueAttributeText(const NSAttributedString& text) {
    forEachState([&](unsigned state) { setAttributedTitle(text, state); });
}

void QVBtn::setUniqueTextColor(const UIColor& color) {
    forEachState([&](unsigned state) { setTitleColor(color, state); });
}

void QVBtn::setUniqueImage(const std::shared_ptr<UIImage>& image) {
    forEachState([&](unsigned state) { setImage(image, state); });
}

void QVBtn::setUniqueBGImage(const std::shared_ptr<UIImage>& image) {
    forEachState([&](unsigned state) { setBackgroundImage(image, state); });
}

void QVBtn::setHighlighted(bool highlighted) {
    UIButton::setHighlighted(highlighted);
    // Disabled wins over highlighted, so a disabled button keeps its disabled border whatever
    // `highlighted` says.
    if (!isEnabled()) {
        layer().borderColor = disableBorderColor_;
    } else {
        layer().borderColor = highlighted ? highlightBorderColor_ : normalBorderColor_;
    }
    UIView::transitionWithView(this, 0.15, UIViewAnimationOptionTransitionCrossDissolve, nullptr);
}

void QVBtn::setEnabled(bool enabled) {
    UIButton::setEnabled(enabled);
    if (enabled) {
        // A button enabled while it is still pressed takes the highlight colour at once.
        layer().borderColor = isHighlighted() ? highlightBorderColor_ : normalBorderColor_;
    } else {
        layer().borderColor = disableBorderColor_;
    }
}

void QVBtn::clearTargets() { removeTarget(nullptr, UIControlEventTouchUpInside); }

std::shared_ptr<UIImage> QVBtn::imageWithColor(const UIColor& color, CGSize size) {
    // Fractions are cut off, so a width of 10.9 gives 10 pixels.
    Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
    std::uint8_t pixel[4];
    color.toRGBA8(pixel);
    for (std::size_t i = 0; i < bitmap.rgba().size(); i += 4) {
        std::copy(pixel, pixel + 4, bitmap.rgba().begin() + static_cast<std::ptrdiff_t>(i));
    }
    return std::make_shared<UIImage>(std::move(bitmap), 1.0);
}

void QVBtn::layoutSubviews() {
    UIButton::layoutSubviews();
    const CGSize size = frame().size;
    if (bLeftImageRightText_) {
        layoutImageLeftTextRight(size);
    }
    if (bLeftTextRightImage_) {
        layoutTextLeftImageRight(size);
    }
    if (bTopImageBottomText_) {
        layoutImageTopTextBottom(size);
    }
}

// Zero means not set. The height is stored in the field, so it sticks: a button first laid out 40
// high keeps a 40 by 40 picture even if it later grows to 60. A layout at height 0 leaves the
// sizes unset for the next one.
void QVBtn::defaultImageSize(double height) {
    if (imageWidth_ == 0) {
        imageWidth_ = height;
    }
    if (imageHeight_ == 0) {
        imageHeight_ = height;
    }
}

void QVBtn::layoutImageLeftTextRight(CGSize size) {
    const double h = size.height;
    defaultImageSize(h);
    imageView()->setFrame(CGRectMake(imageLeftInst_, (h - imageHeight_) / 2, imageWidth_, imageHeight_));
    titleLabel()->setFrame(CGRectMake(imageLeftInst_ + imageWidth_, 0, size.width - h, h));
    titleLabel()->setTextAlignment(NSTextAlignment::Left);
}

void QVBtn::layoutTextLeftImageRight(CGSize size) {
    const double h = size.height;
    defaultImageSize(h);
    // The picture sits flush right and the title takes the rest: in a width of 100, a 20-wide
    // picture starts at 80 and the title is 80 wide.
    imageView()->setFrame(CGRectMake(size.width - imageWidth_, (h - imageHeight_) / 2, imageWidth_, imageHeight_));
    titleLabel()->setFrame(CGRectMake(0, 0, size.width - imageView()->frame().size.width, h));
    titleLabel()->setTextAlignment(NSTextAlignment::Left);
}

void QVBtn::layoutImageTopTextBottom(CGSize size) {
    const double w = size.width;
    const double h = size.height;
    const std::string title = titleLabel()->text();
    const double t = QVUtils::computeTextSize(title, titleLabel()->font(), CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX)).height;
    // The picture is a square filling the height left over. With height 80, gaps of 5 and a title
    // 15 high, the side is 80 - 15 - 15 = 50: the picture spans 5 to 55 and the title starts at 80
    // - 15 - 5 = 60. Without a title the middle gap goes too, giving 70.
    const double side = title.empty() ? h - vTopDistance_ - vBottomDistance_
                                      : h - vTopDistance_ - vMiddleDistance_ - vBottomDistance_ - t;
    titleLabel()->setFrame(CGRectMake(0, h - t - vBottomDistance_, w, t));
    titleLabel()->setTextAlignment(NSTextAlignment::Center);
    imageView()->setFrame(CGRectMake((w - side) / 2, vTopDistance_, side, side));
}

}  // namespace quelto
