/*
 * Measures a text message and draws it in a bubble fitted to that measure. Measuring and drawing
 * both build their text with chatMessageText, so a change of font there reaches both. The size's
 * width is the bare text's, while its height already includes padding; updateMessageView adds the
 * side margins itself. Taps on links and phone numbers leave the card as notifications.
 */
#include "chat/QVTextChatCard.h"

#include <algorithm>
#include <any>
#include <cfloat>

#include "BaseUI-Kit/QVBaseCard.h"
#include "chat/QVMessage.h"
#include "core/QVUtils.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/AttributedLabel.h"
#include "ui/NSAttributedString.h"
#include "ui/UILongPressGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kMinTextCardHeight = 48;
constexpr double kTextBubbleMargin = 20;
// Shared out in updateMessageView between kBubbleBottomGap and the 6 pt above and below the label,
// so these must change together or the text loses room.
constexpr double kTextCardPadding = 24;
constexpr UIColor kOutgoingChatTextColor = UIColor::fromRGB(50, 50, 50);

NSAttributedString chatMessageText(const QVMessage& message) {
    TextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(QVTextChatCard::kTextFontSize);
    return NSAttributedString(message.text.value_or(""), attributes);
}

}  // namespace

QVTextChatCard::QVTextChatCard(CGRect frame) : QVBaseChatCard(frame) {}

CGSize QVTextChatCard::getCardSize(const QVMessage& message, double maxWidth) {
    const CGSize text = AttributedLabel::sizeThatFitsAttributedString(
        chatMessageText(message), CGSizeMake(std::max(0.0, maxWidth - kTextInset), CGFLOAT_MAX), 0);
    // A text 17 high makes 41 and is raised to 48; one 40 high makes 64.
    return CGSizeMake(text.width, std::max(text.height + kTextCardPadding, kMinTextCardHeight));
}

double QVTextChatCard::getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth) {
    return getCardHeight(getCardSize(message, maxWidth), message, conversationType);
}

double QVTextChatCard::getCardHeight(CGSize cardSize, const QVMessage& message, std::int32_t conversationType) {
    return cardSize.height + nicknameOffset(message, conversationType);
}

// Null until the first update has made the label.
UIView* QVTextChatCard::getMessageContainSubView() const { return textLable_.get(); }

void QVTextChatCard::updateMessageView() {
    // A size measured earlier is used as it stands, so it must belong to this message at this
    // width.
    const CGSize size = measuredCardSize_ ? *measuredCardSize_ : getCardSize(*message(), frame().size.width);
    // A text 100 wide gives a bubble of 140, and the label inside gets the 100 back.
    const double width = size.width + 2 * kTextBubbleMargin;
    const double height = size.height - kBubbleBottomGap;
    UIView& bubble = placeMessageContentView(CGRectMake(bubbleX(width), bubbleTop(), width, height));
    setupBubbleView(bubble);
    setupBubbleLine(bubble);
    const CGRect textFrame = CGRectMake(kTextBubbleMargin, 6, width - 2 * kTextBubbleMargin, height - 12);
    // The label is made once and kept. What depends on the message (frame, colour, text) is set
    // after this block, at each update, because a reused card may change side.
    if (!textLable_) {
        textLable_ = std::make_shared<AttributedLabel>(textFrame);
        textLable_->setNumberOfLines(0);
        textLable_->setFont(UIFont::systemFontOfSize(kTextFontSize));
        textLable_->setEnabledTextCheckingTypes(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber);
        textLable_->setDelegate(this);
        textLable_->setLinkAttributes(QVUtils::getLableLinkAttributes());
        textLable_->setActiveLinkAttributes(QVUtils::getLableActiveLinkAttributes());
        // A long press anywhere on the text opens the message menu, never the label's own.
        textLable_->longPressGestureRecognizer().setEnabled(false);
        insertLongTapActionToView(*textLable_);
    }
    bubble.addSubview(textLable_);
    textLable_->setFrame(textFrame);
    textLable_->setTextColor(isIncoming() ? UIColor::whiteColor() : kOutgoingChatTextColor);
    textLable_->setAttributedText(chatMessageText(*message()));
}

void QVTextChatCard::attributedLabelDidSelectLinkWithURL(AttributedLabel* /*label*/, const std::string& url) {
    // The text is another person's: only web pages open, never a file or another app.
    if (!QVUtils::isWebAddress(url)) {
        debugLog("Link not opened: not an http or https address");
        return;
    }
    // The address travels as a std::string inside std::any, so an observer must cast to exactly
    // that type.
    NotificationCenter::defaultCenter().post(Notification{QVBaseCard::kBrowserURLMessage, std::any(url), nullptr, {}});
}

void QVTextChatCard::attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel* /*label*/,
                                                                 const std::string& phoneNumber) {
    NotificationCenter::defaultCenter().post(
        Notification{QVBaseCard::kMakeCallMessage, std::any(phoneNumber), nullptr, {}});
}

}  // namespace quelto
