/*
 * Parses the message text as an ISO 8601 date and shows it formatted in a centred label. The label
 * is made on the first update and reused afterwards, and a text that doesn't parse empties it.
 */
#include "chat/QVTimeChatCard.h"

#include <cfloat>

#include "chat/QVMessage.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"

namespace quelto {

QVTimeChatCard::QVTimeChatCard(CGRect frame) : QVBaseChatCard(frame) {}

double QVTimeChatCard::getCardHeight(const QVMessage&, std::int32_t, double) { return kCardHeight; }

void QVTimeChatCard::updateCard() {
    const std::optional<Date> date = IOS8601::dateFromISO8601(message()->text);
    const std::string text = date ? QVUtils::getDateString(*date) : std::string();
    const UIFont font = UIFont::boldSystemFontOfSize(12);
    const CGSize size = QVUtils::computeTextSize(text, font, CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX));
    const CGRect place = centredPlate(size);
    if (!timeLable_) {
        timeLable_ = QVUtils::insertLabel(place, "", this);
        timeLable_->setTextAlignment(NSTextAlignment::Center);
        timeLable_->setFont(font);
        timeLable_->setTextColor(kDarkGreyText);
    }
    // Set on each update, since another time may have another width and the old frame would be off
    // centre.
    timeLable_->setFrame(place);
    timeLable_->setText(text);
}

}  // namespace quelto
