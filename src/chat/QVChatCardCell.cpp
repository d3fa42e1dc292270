/*
 * Maps a message to a card kind, and from the kind picks the row's height, its reuse identifier
 * and its card view. setMessage drives a row: replaceCard keeps or swaps the card, then the card
 * gets its message, its measured size and its frame, and lays itself out last. Actions travel back
 * from the card through relay to the row's handles. cardKindOf, reuseIdentifierOf,
 * computeMessageHeight and replaceCard have to agree, so a new kind needs a branch in each of
 * them.
 */
#include "chat/QVChatCardCell.h"

#include "chat/QVAlertChatCard.h"
#include "chat/QVAudioChatCard.h"
#include "chat/QVGroupChatCell.h"
#include "chat/QVImageChatCard.h"
#include "chat/QVMessage.h"
#include "chat/QVPublishChatCell.h"
#include "chat/QVTextChatCard.h"
#include "chat/QVTimeChatCard.h"

namespace quelto {

QVChatCardCell::QVChatCardCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::whiteColor());
}

// The one place where content types become kinds; a type without a case gives None, which makes no
// card. A missing type is looked up as -1.
QVChatCardCell::CardKind QVChatCardCell::cardKindOf(const QVMessage& message) {
    switch (message.content_type.value_or(-1)) {
        case QVMessage::kTextContent:
            return CardKind::Text;
        case QVMessage::kPictureContent:
            return CardKind::Picture;
        case QVMessage::kVoiceContent:
            return CardKind::Voice;
        case QVMessage::kAlertContent:
            return CardKind::Alert;
        case QVMessage::kSharedPostContent:
            return CardKind::SharedPost;
        case QVMessage::kSharedGroupContent:
            // Only share object type 0 has a card here. Another object under the same content type
            // becomes None, so its row has height 0.
            return message.getShareObjectType() == 0 ? CardKind::SharedGroup : CardKind::None;
        case QVMessage::kTimeContent:
            return CardKind::Time;
        default:
            return CardKind::None;
    }
}

// For a text message the card size is worked out once, the height is derived from it, and both are
// returned, so that setMessage can pass the size on to the card. Other kinds fill in the height
// only. maxWidth should be the width the row will be shown at, or the height will not fit the
// card.
QVChatCardCell::Measure QVChatCardCell::measureMessage(const QVMessage& message, std::int32_t conversationType,
                                                       double maxWidth) {
    if (cardKindOf(message) != CardKind::Text) {
        return Measure{computeMessageHeight(message, conversationType, maxWidth), std::nullopt};
    }
    const CGSize card = QVTextChatCard::getCardSize(message, maxWidth);
    return Measure{QVTextChatCard::getCardHeight(card, message, conversationType), card};
}

// None shares the general identifier. The switch has no default, so a compiler can warn when a
// kind is added without a case.
const char* QVChatCardCell::reuseIdentifierOf(CardKind kind) {
    switch (kind) {
        case CardKind::Text:
            return "QVChatCardCell.text";
        case CardKind::Picture:
            return "QVChatCardCell.picture";
        case CardKind::Voice:
            return "QVChatCardCell.voice";
        case CardKind::Alert:
            return "QVChatCardCell.alert";
        case CardKind::SharedPost:
            return "QVChatCardCell.post";
        case CardKind::SharedGroup:
            return "QVChatCardCell.group";
        case CardKind::Time:
            return "QVChatCardCell.time";
        case CardKind::None:
            break;
    }
    return kReuseIdentifier;
}

double QVChatCardCell::computeMessageHeight(const QVMessage& message, std::int32_t conversationType,
                                            double maxWidth) {
    switch (cardKindOf(message)) {
        case CardKind::Text:
            return QVTextChatCard::getCardHeight(message, conversationType, maxWidth);
        case CardKind::Picture:
            return QVImageChatCard::getCardHeight(message, conversationType, maxWidth);
        case CardKind::Voice:
            return QVAudioChatCard::getCardHeight(message, conversationType, maxWidth);
        case CardKind::Alert:
            return QVAlertChatCard::getCardHeight(message, conversationType, maxWidth);
        case CardKind::SharedPost:
            // Both shared cards use one height calculation; the function passed in tells it how to
            // read the shared item from the message.
            return QVShareChatCard::getCardHeight(&QVPublishChatCell::sharedItemOf, message, conversationType, maxWidth);
        case CardKind::SharedGroup:
            return QVShareChatCard::getCardHeight(&QVGroupChatCell::sharedItemOf, message, conversationType, maxWidth);
        case CardKind::Time:
            return QVTimeChatCard::getCardHeight(message, conversationType, maxWidth);
        case CardKind::None:
            break;
    }
    return 0;
}

// Keeps the card when the kind is the same, so a voice row reused for another voice message keeps
// its views and handles. When a voice row gets a text message, the voice card is taken out and
// released before the text card is made.
void QVChatCardCell::replaceCard(CardKind kind) {
    if (cardView_ && kind == cardKind_) {
        return;
    }
    if (cardView_) {
        // Dropping the pointer alone would not take the old card off the row, and it would show
        // together with the new one.
        cardView_->removeFromSuperview();
        cardView_.reset();
    }
    cardKind_ = kind;
    switch (kind) {
        case CardKind::Text:
            cardView_ = std::make_shared<QVTextChatCard>();
            break;
        case CardKind::Picture:
            cardView_ = std::make_shared<QVImageChatCard>();
            break;
        case CardKind::Voice:
            cardView_ = std::make_shared<QVAudioChatCard>();
            break;
        case CardKind::Alert:
            cardView_ = std::make_shared<QVAlertChatCard>();
            break;
        case CardKind::SharedPost:
            cardView_ = std::make_shared<QVPublishChatCell>();
            break;
        case CardKind::SharedGroup:
            cardView_ = std::make_shared<QVGroupChatCell>();
            break;
        case CardKind::Time:
            cardView_ = std::make_shared<QVTimeChatCard>();
            break;
        case CardKind::None:
            // Leaves cardView_ empty, which setMessage reads as nothing to lay out.
            return;
    }
    contentView()->addSubview(cardView_);
    installCardHandles();
}

// Takes a pointer to the member, not a copy of the handle, so one function serves all the row's
// handles. The capture is weak because the row owns the card and the card owns this function; a
// strong one would keep both alive for good. shared_from_this needs a row already held by a shared
// pointer, so this must not run from the constructor.
std::function<void(const std::shared_ptr<QVMessage>&)> QVChatCardCell::relay(MessageHandle QVChatCardCell::*handle) {
    return [weak = std::weak_ptr<UIView>(shared_from_this()), handle](const std::shared_ptr<QVMessage>& message) {
        const auto self = std::static_pointer_cast<QVChatCardCell>(weak.lock());
        // The locked pointer keeps the row alive until the handle returns, even if the handle
        // makes the table drop it. An unset handle means the action does nothing.
        if (self && (*self).*handle) {
            ((*self).*handle)(message);
        }
    };
}

// Once per card: the relays read the row's handles when called, so the card keeps them.
void QVChatCardCell::installCardHandles() {
    cardView_->setAvatarAction(relay(&QVChatCardCell::avatarAction_));
    cardView_->setResendMessageAction(relay(&QVChatCardCell::resendMessageAction_));
    cardView_->setDeleteMsgHandle(relay(&QVChatCardCell::deleteMsgHandle_));
    cardView_->setForwardMsgHandle(relay(&QVChatCardCell::forwardMsgHandle_));
    // The cast holds because replaceCard sets cardKind_ together with the card, and makes a
    // QVImageChatCard for Picture.
    if (cardKind_ == CardKind::Picture) {
        static_cast<QVImageChatCard&>(*cardView_).setImageClickHandle(relay(&QVChatCardCell::imageClickHandle_));
    }
}

// setTableViewWidth has to come first, since the width is used both for the frame and for
// measuring here. A null message counts as None, so the old card is removed and nothing is laid
// out.
void QVChatCardCell::setMessage(std::shared_ptr<QVMessage> message, std::shared_ptr<QVConversation> conversation,
                                std::int32_t conversationType, const std::optional<Measure>& measured) {
    message_ = std::move(message);
    conversation_ = std::move(conversation);
    replaceCard(message_ ? cardKindOf(*message_) : CardKind::None);
    if (!cardView_) {
        return;
    }
    cardView_->setMessage(message_, conversation_, conversationType);
    // A passed measure should come from measureMessage for this same message and width; for text
    // it carries the size the card needs.
    const Measure measure = measured ? *measured : measureMessage(*message_, conversationType, tableViewWidth_);
    if (cardKind_ == CardKind::Text) {
        static_cast<QVTextChatCard&>(*cardView_).setMeasuredCardSize(measure.textCardSize);
    }
    cardView_->setFrame(CGRectMake(0, 0, tableViewWidth_, measure.height));
    // Comes last, because the layout reads the bound message, the text size and the frame set
    // above.
    cardView_->updateCard();
}

// This method and the two after it call a row handle directly with the given message, while the
// card's own actions go through relay. An unset handle is passed over.
void QVChatCardCell::avatarActionFromMessage(const std::shared_ptr<QVMessage>& message) {
    if (avatarAction_) {
        avatarAction_(message);
    }
}

void QVChatCardCell::resendMessage(const std::shared_ptr<QVMessage>& message) {
    if (resendMessageAction_) {
        resendMessageAction_(message);
    }
}

void QVChatCardCell::browserImage(const std::shared_ptr<QVMessage>& message) {
    if (imageClickHandle_) {
        imageClickHandle_(message);
    }
}

}  // namespace quelto
