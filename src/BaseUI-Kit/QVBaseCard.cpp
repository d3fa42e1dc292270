/*
 * Holds what the post cards share: lazily made observations, vote colours, and the handling of
 * taps and long presses on text. The label's delegate calls end in QVLinkActions, and a long press
 * comes back through the copy menu to copyLableAction, which asks the subclass for its text.
 * Height and binding are left to the subclasses.
 */
#include "BaseUI-Kit/QVBaseCard.h"

#include <array>
#include <stdexcept>

#include "BaseUI-Kit/QVLinkActions.h"
#include "ui/AttributedLabel.h"
#include "ui/UIPasteboard.h"

namespace quelto {
namespace {

struct OptionColors {
    UIColor fill;
    UIColor border;
};

// Fill and border are paired by row, and the row is the option's index modulo the array's size, so
// reordering or resizing the table recolours existing options.
constexpr std::array<OptionColors, 10> kOptionColors{{
    {UIColor::fromRGB(184, 229, 255), UIColor::fromRGB(108, 193, 242)},
    {UIColor::fromRGB(148, 237, 186), UIColor::fromRGB(98, 215, 135)},
    {UIColor::fromRGB(237, 217, 255), UIColor::fromRGB(209, 161, 251)},
    {UIColor::fromRGB(252, 233, 201), UIColor::fromRGB(255, 201, 111)},
    {UIColor::fromRGB(252, 213, 201), UIColor::fromRGB(255, 162, 129)},
    {UIColor::fromRGB(196, 218, 254), UIColor::fromRGB(126, 173, 252)},
    {UIColor::fromRGB(255, 212, 221), UIColor::fromRGB(253, 166, 184)},
    {UIColor::fromRGB(199, 244, 254), UIColor::fromRGB(108, 228, 255)},
    {UIColor::fromRGB(252, 242, 201), UIColor::fromRGB(255, 219, 143)},
    {UIColor::fromRGB(210, 250, 196), UIColor::fromRGB(162, 226, 114)},
}};

// Negative indexes take the first colour, as the remainder keeps the index's sign.
const OptionColors& optionColors(std::int64_t index) {
    // The size is cast to signed because an unsigned divisor would turn a negative index into a
    // huge positive one. Index 12 gives row 2; index -3 leaves -3, which the next line maps to row
    // 0.
    const std::int64_t row = index % static_cast<std::int64_t>(kOptionColors.size());
    return kOptionColors[static_cast<std::size_t>(row < 0 ? 0 : row)];
}

}  // namespace

QVBaseCard::QVBaseCard(CGRect frame) : QVBaseView(frame) {}

QVBaseCard::~QVBaseCard() = default;

// Being static, this is not dispatched: a call through QVBaseCard throws whatever the card's real
// class, so callers name the concrete class.
double QVBaseCard::getCardHeight() {
    throw std::logic_error("Must rewrite this method in subclass");
}

void QVBaseCard::update(const std::shared_ptr<QVPublishAtom>& /*post*/) {
    throw std::logic_error("Must rewrite this method in subclass");
}

KVOController& QVBaseCard::kvoController() {
    if (!kvoController_) {
        kvoController_ = std::make_unique<KVOController>();
    }
    return *kvoController_;
}

// Nothing in this class calls this, so whoever binds the card to another post ends the old
// observations. Without a controller nothing was observed, and none is made here.
void QVBaseCard::cleanKVO() {
    // Kept for the card's next post.
    if (kvoController_) {
        kvoController_->unobserveAll();
    }
}

void QVBaseCard::setHeight(double height) {
    const CGRect placed = frame();
    setFrame(CGRectMake(placed.origin.x, placed.origin.y, placed.size.width, height));
}

// The text is asked for when the copy is chosen, not when the menu opens, so it belongs to the
// post the card shows by then.
void QVBaseCard::copyLableAction() {
    UIPasteboard::generalPasteboard().setString(getCopyLableString());
}

UIColor QVBaseCard::getOptionColor(std::int64_t index) {
    return optionColors(index).fill;
}

UIColor QVBaseCard::getOptionBorderColor(std::int64_t index) {
    return optionColors(index).border;
}

void QVBaseCard::attributedLabelDidSelectLinkWithURL(AttributedLabel* /*label*/,
                                                     const std::string& url) {
    QVLinkActions::openLink(url);
}

void QVBaseCard::attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel* /*label*/,
                                                             const std::string& phoneNumber) {
    QVLinkActions::callNumber(phoneNumber);
}

void QVBaseCard::attributedLabelDidLongPressAtPoint(AttributedLabel* label, CGPoint /*point*/) {
    if (label == nullptr) {
        return;
    }
    // As in UIKit, an edit menu works with a first responder, so the card takes that role before
    // the menu shows; canBecomeFirstResponder returns true to allow it.
    becomeFirstResponder();
    // The menu outlives a card that leaves the screen while it shows.
    QVLinkActions::showCopyMenu(*label, [weak = std::weak_ptr<UIView>(shared_from_this())] {
        // The weak pointer was made from this very card, so the static cast back from UIView
        // holds.
        if (const auto self = std::static_pointer_cast<QVBaseCard>(weak.lock())) {
            self->copyLableAction();
        }
    });
}

}  // namespace quelto
