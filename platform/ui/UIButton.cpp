/*
 * Stores titles, colours and pictures in maps keyed by control state, and copies the values for
 * the current state into one label and one image view. Changing a title, title colour or picture,
 * or the control's state, leads to showCurrentState, which looks the values up through forState
 * and asks for a new layout; layoutSubviews then places the two views. Text, colour or picture set
 * directly on the label or image view lasts only until the next such refresh.
 */
#include "ui/UIButton.h"

#include <algorithm>

namespace quelto {

UIButton::UIButton(CGRect frame)
    : UIControl(frame), titleLabel_(std::make_shared<UILabel>()), imageView_(std::make_shared<UIImageView>()) {
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    addSubview(imageView_);
    addSubview(titleLabel_);
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = std::make_shared<UIButton>();
    if (type == UIButtonType::System) {
        // Stored for the normal state, so states without a colour of their own inherit this blue.
        // A Custom button stores none and gets the white fallback in showCurrentState.
        button->setTitleColor(UIColor::fromRGB(0, 122, 255), UIControlStateNormal);
    }
    return button;
}

template <class Value>
Value UIButton::forState(const PerState<Value>& values, unsigned state) {
    // A stored nullopt or null picture counts as missing, so setting one brings the normal state's
    // value back; an empty string is a value and does show. The state must match exactly: a
    // combination of flags isn't split into its parts, but falls to normal unless it has its own
    // entry.
    if (const auto found = values.find(state); found != values.end() && found->second) {
        return found->second;
    }
    const auto normal = values.find(UIControlStateNormal);
    return normal == values.end() ? Value{} : normal->second;
}

void UIButton::setTitle(std::optional<std::string> title, unsigned state) {
    // Rows set their buttons' titles each time they show, mostly to the same text.
    if (const auto kept = titles_.find(state); kept != titles_.end() && kept->second == title) {
        // Skips the label update and the layout. The comparison is with this state's own entry,
        // not with a title inherited from normal.
        return;
    }
    titles_[state] = std::move(title);
    showCurrentState();
}

void UIButton::setAttributedTitle(std::optional<NSAttributedString> title, unsigned state) {
    attributedTitles_[state] = std::move(title);
    showCurrentState();
}

void UIButton::setTitleColor(std::optional<UIColor> color, unsigned state) {
    titleColors_[state] = color;
    showCurrentState();
}

void UIButton::setImage(std::shared_ptr<UIImage> image, unsigned state) {
    images_[state] = std::move(image);
    showCurrentState();
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state) {
    // Neither the label nor the image view carries the background, so they need no refresh;
    // backgroundImageForState reads the map when asked.
    backgroundImages_[state] = std::move(image);
}

std::optional<std::string> UIButton::titleForState(unsigned state) const { return forState(titles_, state); }

std::optional<NSAttributedString> UIButton::attributedTitleForState(unsigned state) const {
    return forState(attributedTitles_, state);
}

std::optional<UIColor> UIButton::titleColorForState(unsigned state) const { return forState(titleColors_, state); }

std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const { return forState(images_, state); }

std::shared_ptr<UIImage> UIButton::backgroundImageForState(unsigned state) const {
    return forState(backgroundImages_, state);
}

void UIButton::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
    if (horizontalAlignment_ != alignment) {
        horizontalAlignment_ = alignment;
        setNeedsLayout();
    }
}

void UIButton::setImageEdgeInsets(UIEdgeInsets insets) {
    if (imageEdgeInsets_ != insets) {
        imageEdgeInsets_ = insets;
        setNeedsLayout();
    }
}

void UIButton::stateDidChange() { showCurrentState(); }

void UIButton::showCurrentState() {
    const unsigned current = state();
    // An attributed title wins over a plain one, even if it is only inherited from normal while
    // the plain one was set for this very state.
    if (auto styled = attributedTitleForState(current)) {
        titleLabel_->setAttributedText(std::move(styled));
    } else {
        titleLabel_->setText(titleForState(current).value_or(""));
    }
    titleLabel_->setTextColor(titleColorForState(current).value_or(UIColor::whiteColor()));
    imageView_->setImage(imageForState(current));
    // A new title or picture takes a different width.
    setNeedsLayout();
}

void UIButton::layoutSubviews() {
    const CGSize size = frame().size;
    const std::shared_ptr<UIImage> image = currentImage();
    // Width and height are capped separately: a 60 by 20 picture in a 40 by 30 button gets a 40 by
    // 20 frame.
    const CGSize imageSize = image ? CGSizeMake(std::min(image->size().width, size.width),
                                                std::min(image->size().height, size.height))
                                   : CGSize{};
    const CGSize titleSize = titleLabel_->sizeThatFits(CGSizeMake(std::max(0.0, size.width - imageSize.width), CGFLOAT_MAX));
    const double titleWidth = std::min(titleSize.width, std::max(0.0, size.width - imageSize.width));
    // The title was limited to the width the picture leaves, so the group fits the button. In a
    // button 100 wide, a picture of 20 and a title of 50 make 70: x is 15 centred, 0 at the left
    // and 30 at the right.
    const double total = imageSize.width + titleWidth;
    double x = (size.width - total) / 2;
    if (horizontalAlignment_ == UIControlContentHorizontalAlignment::Left ||
        horizontalAlignment_ == UIControlContentHorizontalAlignment::Fill) {
        x = 0;
    } else if (horizontalAlignment_ == UIControlContentHorizontalAlignment::Right) {
        x = size.width - total;
    }
    imageView_->setFrame(CGRectMake(x, (size.height - imageSize.height) / 2, imageSize.width, imageSize.height));
    const double titleHeight = std::min(titleSize.height, size.height);
    titleLabel_->setFrame(CGRectMake(x + imageSize.width, (size.height - titleHeight) / 2, titleWidth, titleHeight));
    // Only the picture is placed again; the title stays where the layout without insets put it.
    if (imageEdgeInsets_ != UIEdgeInsets{} && image) {
        const UIEdgeInsets& in = imageEdgeInsets_;
        const double areaWidth = std::max(0.0, size.width - in.left - in.right);
        const double areaHeight = std::max(0.0, size.height - in.top - in.bottom);
        // The smaller ratio keeps the proportions, the 1.0 stops a small picture from growing, and
        // the inner max avoids dividing by zero. With insets of 12 in a 44 by 44 button the area
        // is 20 by 20, so a 40 by 20 picture is scaled by 0.5 to 20 by 10 and sits at x 12, y 17.
        const double scale = std::min({1.0, areaWidth / std::max(image->size().width, 1.0),
                                       areaHeight / std::max(image->size().height, 1.0)});
        const CGSize shown = CGSizeMake(image->size().width * scale, image->size().height * scale);
        imageView_->setFrame(CGRectMake(in.left + (areaWidth - shown.width) / 2,
                                        in.top + (areaHeight - shown.height) / 2, shown.width,
                                        shown.height));
    }
}

}  // namespace quelto
