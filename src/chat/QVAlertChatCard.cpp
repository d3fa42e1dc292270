/*
 * Shows an event's text on a small plate in the middle of the row. getCardHeight needs only the
 * message and a width, so a row can be measured before a card exists. updateCard replaces the
 * base's avatar and bubble layout entirely and needs a message set beforehand; it reuses one label
 * for each message.
 */
#include "chat/QVAlertChatCard.h"

#include <algorithm>
#include <cfloat>

#include "chat/QVMessage.h"
#include "core/QVUtils.h"

namespace quelto {

namespace {

constexpr double kMinAlertCardHeight = 48;
constexpr double kAlertSideRoom = 40;

}  // namespace

QVAlertChatCard::QVAlertChatCard(CGRect frame) : QVBaseChatCard(frame) {}

double QVAlertChatCard::getCardHeight(const QVMessage& message, std::int32_t /*conversationType*/, double maxWidth) {
    // The width is held at 0 or more, so a row narrower than 40 pt does not ask for a negative
    // one. The height is left open: text 60 pt high gives 60, while a single line gives 48.
    const CGSize size = QVUtils::computeTextSize(message.text.value_or(""), UIFont::systemFontOfSize(14),
                                                 CGSizeMake(std::max(0.0, maxWidth - kAlertSideRoom), CGFLOAT_MAX));
    return std::max(size.height, kMinAlertCardHeight);
}

void QVAlertChatCard::updateCard() {
    const std::string text = message()->text.value_or("");
    const UIFont font = UIFont::boldSystemFontOfSize(12);
    const double width = frame().size.width;
    const CGSize size =
        QVUtils::computeTextSize(text, font, CGSizeMake(std::max(0.0, width - kAlertSideRoom), CGFLOAT_MAX));
    const CGRect place = centredPlate(size);
    // The look is set once; frame and text follow on each update.
    if (!alertLable_) {
        alertLable_ = QVUtils::insertLabel(place, "", this);
        alertLable_->setTextAlignment(NSTextAlignment::Center);
        alertLable_->setFont(font);
        alertLable_->setTextColor(kDarkGreyText);
        alertLable_->setNumberOfLines(0);
        alertLable_->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
        alertLable_->layer().cornerRadius = 3;
        alertLable_->setClipsToBounds(true);
    }
    alertLable_->setFrame(place);
    alertLable_->setText(text);
}

}  // namespace quelto
