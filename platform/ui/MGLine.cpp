/*
 * Shows three groups of items in one row and rebuilds their views only when needed. The setters
 * for items, fonts and colours record the change and mark the views stale; the next layout pass,
 * or a request for a group's views, has makeViews turn the items into subviews. layoutSubviews
 * then places the groups from the sizes those views have, so building has to come before placing.
 * Alignment and insets only move views and leave the built ones in place.
 */
#include "ui/MGLine.h"

#include <algorithm>

#include "ui/UILabel.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

const UIFont kDefaultLineFont = UIFont::systemFontOfSize(15);
const UIColor kDefaultLineTextColor = UIColor::blackColor();

}  // namespace

MGLine::MGLine(CGSize size) : UIView(CGRect{CGPoint{}, size}) {}

// Right leaves the switch and is answered by the final return, so each path gives back a group.
MGLine::Group& MGLine::group(Side side) {
    switch (side) {
        case Side::Left:
            return left_;
        case Side::Middle:
            return middle_;
        case Side::Right:
            break;
    }
    return right_;
}

// Builds stale views first, so the caller sees the current items even before a layout. Their
// positions are set only by layoutSubviews.
const std::vector<std::shared_ptr<UIView>>& MGLine::shownViews(Side side) {
    makeViews();
    return group(side).views;
}

// The old views stay in the row until makeViews swaps them for new ones.
void MGLine::setItems(Side side, Items items) {
    group(side).items = std::move(items);
    viewsStale_ = true;
    setNeedsLayout();
}

void MGLine::setLeftItems(Items items) { setItems(Side::Left, std::move(items)); }
void MGLine::setMiddleItems(Items items) { setItems(Side::Middle, std::move(items)); }
void MGLine::setRightItems(Items items) { setItems(Side::Right, std::move(items)); }

// An empty optional leaves that part of the look as it was, so a call can change the font without
// touching the colour. The stale flag covers the three groups together, which matters because
// middle and right texts may borrow the left group's look.
void MGLine::setGroupLook(Side side, std::optional<UIFont> font, std::optional<UIColor> color) {
    Group& changed = group(side);
    if (font) {
        changed.font = font;
    }
    if (color) {
        changed.textColor = color;
    }
    viewsStale_ = true;
    setNeedsLayout();
}

void MGLine::setFont(const UIFont& font) { setGroupLook(Side::Left, font, std::nullopt); }
void MGLine::setMiddleFont(const UIFont& font) { setGroupLook(Side::Middle, font, std::nullopt); }
void MGLine::setRightFont(const UIFont& font) { setGroupLook(Side::Right, font, std::nullopt); }
void MGLine::setTextColor(const UIColor& color) { setGroupLook(Side::Left, std::nullopt, color); }
void MGLine::setMiddleTextColor(const UIColor& color) { setGroupLook(Side::Middle, std::nullopt, color); }
void MGLine::setRightTextColor(const UIColor& color) { setGroupLook(Side::Right, std::nullopt, color); }

void MGLine::setMiddleItemsAlignment(MiddleAlignment alignment) {
    middleAlignment_ = alignment;
    setNeedsLayout();
}

void MGLine::setLeftPadding(double padding) {
    leftPadding_ = padding;
    setNeedsLayout();
}

void MGLine::setRightPadding(double padding) {
    rightPadding_ = padding;
    setNeedsLayout();
}

// Takes the border held now and gives back the one to hold from here on: null once the height is 0
// or less, the same view recoloured if there was one, otherwise a new view. The caller has to
// store the result.
std::shared_ptr<UIView> MGLine::setBorder(std::shared_ptr<UIView> border, const UIColor& color, double height) {
    if (height <= 0) {
        if (border) {
            border->removeFromSuperview();
        }
        return nullptr;
    }
    if (!border) {
        border = std::make_shared<UIView>();
        // Keeps the strip from catching touches meant for the line.
        border->setUserInteractionEnabled(false);
        addSubview(border);
    }
    border->setBackgroundColor(color);
    // Only the height lasts from this frame. layoutSubviews reads it back, stretches the border to
    // the line's width and moves the bottom one down.
    border->setFrame(CGRectMake(0, 0, frame().size.width, height));
    setNeedsLayout();
    return border;
}

void MGLine::setTopBorder(const UIColor& color, double height) { topBorder_ = setBorder(topBorder_, color, height); }

void MGLine::setBottomBorder(const UIColor& color, double height) {
    bottomBorder_ = setBorder(bottomBorder_, color, height);
}

// The recogniser is made once, at the first call, and looks up onTap_ when a tap comes. A later
// handler therefore takes over without a second recogniser, and an empty one leaves the recogniser
// attached with nothing to run.
void MGLine::setOnTap(std::function<void()> handler) {
    onTap_ = std::move(handler);
    // A line a tap acts on reads as one thing to tap, a row of what it shows.
    setAccessibilityTraits(onTap_ ? (accessibilityTraits() | UIAccessibilityTraitButton)
                                  : (accessibilityTraits() & ~UIAccessibilityTraitButton));
    if (!tapRecognizer_) {
        tapRecognizer_ = std::make_shared<UITapGestureRecognizer>();
        tapRecognizer_->addTarget(this, [this](UIGestureRecognizer*) {
            if (onTap_) {
                // A copy: the handler may replace itself.
                const std::function<void()> handler = onTap_;
                handler();
            }
        });
        addGestureRecognizer(tapRecognizer_);
    }
}

bool MGLine::tap() { return onTap_ && tapRecognizer_ && tapRecognizer_->tap(); }

void MGLine::makeViews() {
    if (!viewsStale_) {
        return;
    }
    // Cleared before the rebuild, so a makeViews reached again from within it returns at once.
    viewsStale_ = false;
    for (Group* side : {&left_, &middle_, &right_}) {
        for (const auto& view : side->views) {
            view->removeFromSuperview();
        }
        side->views.clear();
        for (const Item& item : side->items) {
            if (const auto* view = std::get_if<std::shared_ptr<UIView>>(&item)) {
                // A null view is left out, so it takes neither width nor spacing, and a group can
                // have fewer views than items.
                if (*view) {
                    side->views.push_back(*view);
                }
                continue;
            }
            auto label = std::make_shared<UILabel>();
            // The side's own font comes first, then the left group's, then the default. With only
            // setFont called, middle and right texts use that font too; the colour below follows
            // the same order.
            label->setFont(side->font.value_or(left_.font.value_or(kDefaultLineFont)));
            label->setTextColor(side->textColor.value_or(left_.textColor.value_or(kDefaultLineTextColor)));
            label->setText(std::get<std::string>(item));
            // The label needs its size now, as widthOf and placeFrom read it from the frame.
            label->sizeToFit();
            side->views.push_back(std::move(label));
        }
        for (const auto& view : side->views) {
            addSubview(view);
        }
    }
    // The borders stay above the items.
    for (const auto& border : {topBorder_, bottomBorder_}) {
        if (border) {
            bringSubviewToFront(border.get());
        }
    }
}

// Spacing goes between views only: widths 20 and 30 give 50 + 6 = 56. An empty group is answered
// apart because size() - 1 would wrap round to a huge unsigned number.
double MGLine::widthOf(const std::vector<std::shared_ptr<UIView>>& views) {
    double width = 0;
    for (const auto& view : views) {
        width += view->frame().size.width;
    }
    return views.empty() ? 0 : width + kItemSpacing * static_cast<double>(views.size() - 1);
}

// The x returned already includes the spacing after the last view: one view 20 wide placed from 10
// gives 36. A view taller than the line gets a negative y and sticks out equally above and below.
double MGLine::placeFrom(double x, const std::vector<std::shared_ptr<UIView>>& views) {
    const double height = frame().size.height;
    for (const auto& view : views) {
        const CGSize size = view->frame().size;
        view->setFrame(CGRectMake(x, (height - size.height) / 2, size.width, size.height));
        x += size.width + kItemSpacing;
    }
    return x;
}

void MGLine::layoutSubviews() {
    makeViews();
    const CGSize size = frame().size;
    placeFrom(leftPadding_, left_.views);
    const double rightWidth = widthOf(right_.views);
    const double rightStart = size.width - rightPadding_ - rightWidth;
    placeFrom(rightStart, right_.views);
    const double middleWidth = widthOf(middle_.views);
    // Centring uses the whole line and ignores insets and the other groups. Aligned right, a
    // middle group 40 wide before a right group starting at 254 starts at 208, leaving the item
    // spacing between them; with no right items that spacing is dropped.
    const double middleStart = middleAlignment_ == MiddleAlignment::Center
                                   ? (size.width - middleWidth) / 2
                                   : rightStart - middleWidth - (right_.views.empty() ? 0 : kItemSpacing);
    placeFrom(middleStart, middle_.views);
    if (topBorder_) {
        topBorder_->setFrame(CGRectMake(0, 0, size.width, topBorder_->frame().size.height));
    }
    if (bottomBorder_) {
        const double height = bottomBorder_->frame().size.height;
        bottomBorder_->setFrame(CGRectMake(0, size.height - height, size.width, height));
    }
}

}  // namespace quelto
