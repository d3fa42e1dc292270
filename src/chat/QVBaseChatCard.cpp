/*
 * Lays out what chat rows share: avatar, sender name, bubble with tail, send state and long-press
 * menu. setMessage only stores the message; updateCard then draws it, with the subclass's
 * updateMessageView placing the bubble in the middle of the pass. Views are made when first needed
 * and kept, so a card can go on to show another message, even one from the other side. Each pass
 * therefore sets positions, colours and visibility again. Taps and most menu choices leave through
 * handles that receive the current message.
 */
#include "chat/QVBaseChatCard.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/CAShapeLayer.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UILongPressGestureRecognizer.h"
#include "ui/UIMenuController.h"
#include "ui/UIPasteboard.h"

namespace quelto {

namespace {

constexpr double kChatBubbleTail = 5;
constexpr double kChatBubbleCorner = 8;
constexpr UIColor kChatAvatarBackground = UIColor::fromRGB(241, 122, 93);

// Shared posts and groups keep a white bubble even when received; see setupBubbleView.
bool isSharedChatCard(std::int32_t contentType) {
    return contentType == QVMessage::kSharedPostContent || contentType == QVMessage::kSharedGroupContent;
}

// The bubble's body beside its tail: the tail takes 5 pt on the sender's side.
CGRect chatBubbleBody(const CGRect& bounds, bool incoming) {
    // A bubble 100 pt wide has its body from 5 to 100 when incoming and from 0 to 95 when
    // outgoing.
    return CGRectMake(incoming ? kChatBubbleTail : 0, 0, bounds.size.width - kChatBubbleTail, bounds.size.height);
}

// A small triangle pointing at the avatar, level with its middle.
void shapeChatBubbleTail(CAShapeLayer& tail, const CGRect& bounds, bool incoming, const UIColor& color) {
    tail.frame = CGRect{{}, bounds.size};
    const double edge = incoming ? kChatBubbleTail : bounds.size.width - kChatBubbleTail;
    const double tip = incoming ? 0 : bounds.size.width;
    // For a 100 pt wide bubble the incoming points are (5, 12), (0, 18), (5, 24) and the outgoing
    // ones (95, 12), (100, 18), (95, 24). The heights are fixed, so the tail stays near the top of
    // a tall bubble.
    tail.path = {CGPointMake(edge, 12), CGPointMake(tip, 18), CGPointMake(edge, 24)};
    tail.fillColor = color;
}

// A view that only draws, made once per card and reshaped for each message it shows.
std::shared_ptr<UIView> makeBubbleLayer() {
    auto layer = std::make_shared<UIView>();
    // Touches must pass through to the content and to the bubble's long press.
    layer->setUserInteractionEnabled(false);
    return layer;
}

// The name a group member goes by: the friend's alias, the member's name, the nickname.
std::string chatSenderName(const QVUser& sender, std::int64_t groupID) {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    // A friend without an alias does not end the search; the name in the group is tried next.
    if (const auto record = people.getFriendByID(sender.id); record && !record->getAlias().empty()) {
        return record->getFriendDisplayName().value_or("");
    }
    // The nickname is reached only when the group or the member is not found.
    if (const auto group = people.getChatGroupByID(groupID)) {
        if (const auto member = people.getMemberByUserID(sender.id, *group)) {
            return member->getMemberDisplayName().value_or("");
        }
    }
    return sender.nickname.value_or("");
}

}  // namespace

QVBaseChatCard::QVBaseChatCard(CGRect frame) : QVBaseView(frame) {}

QVBaseChatCard::~QVBaseChatCard() = default;

void QVBaseChatCard::setMessage(std::shared_ptr<QVMessage> message, std::shared_ptr<QVConversation> conversation,
                                std::int32_t conversationType) {
    message_ = std::move(message);
    conversation_ = std::move(conversation);
    conversationType_ = conversationType;
}

void QVBaseChatCard::updateCard() { layoutBubbleCard(); }

double QVBaseChatCard::nicknameOffset(const QVMessage& message, std::int32_t conversationType) {
    // A message with no direction counts as outgoing and gets no room for a name. Row heights and
    // bubbleTop both rely on this value, so the two stay in step.
    return conversationType == QVConversation::kGroupChat && message.incoming.value_or(false) ? kNicknameHeight : 0;
}

// Picks the menu by content type; other types, such as alerts, get no items. longTapAction treats
// a key it does not know as delete, so a new key added here needs its own branch there.
std::vector<std::string> QVBaseChatCard::menuItemKeys(std::int32_t contentType) {
    switch (contentType) {
        case QVMessage::kTextContent:
            return {"CHAT_POP_MENU_COPY", "CHAT_POP_MENU_FORWARD", "CHAT_POP_MENU_DELETE"};
        case QVMessage::kPictureContent:
            return {"CHAT_POP_MENU_FORWARD", "CHAT_POP_MENU_DELETE"};
        case QVMessage::kVoiceContent:
        case QVMessage::kSharedPostContent:
        case QVMessage::kSharedGroupContent:
            return {"CHAT_POP_MENU_DELETE"};
        default:
            return {};
    }
}

bool QVBaseChatCard::isIncoming() const { return message_ && message_->incoming.value_or(false); }

// -1 stands for a missing message or a message without a type.
std::int32_t QVBaseChatCard::contentType() const { return message_ ? message_->content_type.value_or(-1) : -1; }

double QVBaseChatCard::bubbleTop() const { return message_ ? nicknameOffset(*message_, conversationType_) : 0; }

double QVBaseChatCard::bubbleX(double bubbleWidth) const {
    // Incoming bubbles start right after the avatar column; outgoing ones end right before it, so
    // their left edge moves with their width.
    return isIncoming() ? kAvatarColumnWidth : frame().size.width - kAvatarColumnWidth - bubbleWidth;
}

// The order matters at the end: updateProgressView reads the frame of the bubble that
// updateMessageView has just placed.
void QVBaseChatCard::layoutBubbleCard() {
    updateAvatarView();
    updateNicknameLable();
    updateMessageView();
    updateProgressView();
}

// --- Avatar and name ---

void QVBaseChatCard::updateAvatarView() {
    const CGSize size = frame().size;
    // The column is on the left for incoming messages and on the right for outgoing ones, and is
    // set on each pass because a reused card may change sides.
    const CGRect column =
        CGRectMake(isIncoming() ? 0 : size.width - kAvatarColumnWidth, 0, kAvatarColumnWidth, size.height);
    if (!avatarView_) {
        avatarView_ = QVUtils::insertView(column, this);
        avatarImageView_ = QVUtils::insertImgView(
            CGRectMake((kAvatarColumnWidth - kAvatarSize) / 2, 0, kAvatarSize, kAvatarSize), nullptr, avatarView_.get());
        avatarImageView_->modifyToAvatarEffect();
        avatarImageView_->setBackgroundColor(kChatAvatarBackground);
        // The tap is attached once, and avatarTapAction looks up message_ when it fires, so it
        // follows the card to later messages.
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarTapAction(); }, avatarImageView_.get());
    }
    avatarView_->setFrame(column);
    avatarView_->setHidden(false);
    updateAvatarViewImage();
}

void QVBaseChatCard::updateAvatarViewImage() {
    // Without a message, sender or icon no address is passed on. The image is set even then, so
    // that a reused card does not keep the previous sender's picture.
    const std::optional<std::string> icon = message_ && message_->sender ? message_->sender->icon_url : std::nullopt;
    avatarImageView_->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForAvtar(icon),
                                      UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
}

void QVBaseChatCard::updateNicknameLable() {
    const std::int32_t type = contentType();
    // isIncoming() is true only with a message present, so the test of message_->sender at the end
    // relies on coming after it.
    const bool shown = conversationType_ == QVConversation::kGroupChat && isIncoming() &&
                       type != QVMessage::kAlertContent && type != QVMessage::kTimeContent && message_->sender;
    // The label may be left from an earlier message, so it is hidden rather than just skipped.
    if (!shown) {
        if (nickNameLable_) {
            nickNameLable_->setHidden(true);
        }
        return;
    }
    const double width = frame().size.width;
    // The line leaves an avatar column free on both sides.
    const CGRect line = CGRectMake(kAvatarColumnWidth, 0, width - 2 * kAvatarColumnWidth, kNicknameHeight);
    if (!nickNameLable_) {
        nickNameLable_ = QVUtils::insertLabel(line, "", this);
        nickNameLable_->setFont(UIFont::systemFontOfSize(10));
        nickNameLable_->setTextColor(kDarkGreyText);
        nickNameLable_->setTextAlignment(NSTextAlignment::Left);
    }
    nickNameLable_->setFrame(line);
    nickNameLable_->setHidden(false);
    // Only group chats get this far, so the conversation's target is a group ID.
    const std::int64_t groupID = conversation_ ? conversation_->toUserOrGroup.value_or(0) : 0;
    nickNameLable_->setText(chatSenderName(*message_->sender, groupID));
}

// --- The bubble ---

UIView& QVBaseChatCard::placeMessageContentView(CGRect frame) {
    // The long press is attached only on creation; doing it on each pass would pile up recognizers
    // on the same view.
    if (!msgContentView_) {
        msgContentView_ = QVUtils::insertView(frame, this);
        insertLongTapActionToView(*msgContentView_);
    }
    msgContentView_->setFrame(frame);
    msgContentView_->setHidden(false);
    return *msgContentView_;
}

// What is left of the row below the name line and above the bottom gap. A voice row of 48 pt gives
// 36, and one of 64 with a name line gives 36 as well.
double QVBaseChatCard::bubbleHeight() const { return frame().size.height - kBubbleBottomGap - bubbleTop(); }

// Places the bubble and stretches the content over all of it, tail side included. A card that
// wants the content kept off the tail calls fitIntoBubbleBody afterwards.
UIView& QVBaseChatCard::placeFilledBubble(const std::shared_ptr<UIView>& content, double width) {
    const double height = bubbleHeight();
    UIView& bubble = placeMessageContentView(CGRectMake(bubbleX(width), bubbleTop(), width, height));
    bubble.addSubview(content);
    content->setFrame(CGRectMake(0, 0, width, height));
    // A plain pointer that owns nothing; the content is kept alive by the caller and by the
    // bubble.
    bubbleContent_ = content.get();
    return bubble;
}

// The content must already be inside the bubble, whose size is read from its superview; otherwise
// nothing changes. In an outgoing bubble 200 pt wide it gets 0 to 195, clipped to the same corners
// as the fill.
void QVBaseChatCard::fitIntoBubbleBody(UIView& content) const {
    const UIView* bubble = content.superview();
    if (!bubble) {
        return;
    }
    content.setFrame(chatBubbleBody(CGRect{{}, bubble->frame().size}, isIncoming()));
    content.layer().cornerRadius = kChatBubbleCorner;
    content.setClipsToBounds(true);
}

// The bubble's fill and outline are made once per card; each message moves and recolours them.
void QVBaseChatCard::setupBubbleView(UIView& view) {
    const bool incoming = isIncoming();
    // Only incoming messages that are not shared cards take the incoming colour; the rest are
    // white.
    const UIColor fill = incoming && !isSharedChatCard(contentType()) ? kIncomingColor : UIColor::whiteColor();
    const CGRect bounds = CGRect{{}, view.frame().size};
    if (!bubbleBGImageView_) {
        bubbleBGImageView_ = makeBubbleLayer();
        bubbleBody_ = QVUtils::insertView(CGRectZero, bubbleBGImageView_.get());
        bubbleBody_->layer().cornerRadius = kChatBubbleCorner;
        bubbleTail_ = CAShapeLayer::layer();
        bubbleBGImageView_->layer().addSublayer(bubbleTail_);
    }
    bubbleBGImageView_->setFrame(bounds);
    bubbleBody_->setFrame(chatBubbleBody(bounds, incoming));
    bubbleBody_->setBackgroundColor(fill);
    shapeChatBubbleTail(*bubbleTail_, bounds, incoming, fill);
    // Index 0 puts the fill beneath everything else in the bubble.
    view.insertSubview(bubbleBGImageView_, 0);
}

// Where a bubble has both, call this after setupBubbleView: it looks for the fill in the view to
// choose its own depth.
void QVBaseChatCard::setupBubbleLine(UIView& view) {
    const bool incoming = isIncoming();
    const CGRect bounds = CGRect{{}, view.frame().size};
    if (!msgImageViewInBGContentView_) {
        msgImageViewInBGContentView_ = makeBubbleLayer();
        bubbleOutline_ = QVUtils::insertView(CGRectZero, msgImageViewInBGContentView_.get());
        bubbleOutline_->setBackgroundColor(UIColor::clearColor());
        bubbleOutline_->layer().cornerRadius = kChatBubbleCorner;
        bubbleOutline_->layer().borderWidth = 0.5;
    }
    msgImageViewInBGContentView_->setFrame(bounds);
    bubbleOutline_->setFrame(chatBubbleBody(bounds, incoming));
    bubbleOutline_->layer().borderColor = incoming ? kIncomingColor : kOutgoingLineColor;
    // Above the fill, below the content; a card that wants it on top brings it forward.
    const bool hasFill = bubbleBGImageView_ && bubbleBGImageView_->superview() == &view;
    // With the fill at index 0 the outline goes to 1; without a fill it takes 0 itself.
    view.insertSubview(msgImageViewInBGContentView_, hasFill ? 1 : 0);
}

// Adds 6 pt of room on the left and right and 3 pt above and below, then centres the result. Text
// of 100 by 15 in a card of 320 by 48 gives a plate of 112 by 21 at (104, 13.5).
CGRect QVBaseChatCard::centredPlate(CGSize textSize) const {
    const CGSize card = frame().size;
    return CGRectMake((card.width - textSize.width - 12) / 2, (card.height - textSize.height - 6) / 2,
                      textSize.width + 12, textSize.height + 6);
}

// --- The send state ---

void QVBaseChatCard::updateProgressView() {
    // Received messages have no send state, but a reused card may still show one from before.
    if (isIncoming()) {
        if (progressView_) {
            progressView_->setHidden(true);
        }
        return;
    }
    // The bubble's real left edge is used once there is one; until then an empty bubble's place
    // stands in.
    const double bubbleLeft = msgContentView_ ? msgContentView_->frame().origin.x : bubbleX(0);
    const CGRect place = CGRectMake(bubbleLeft - kProgressSize - kProgressGap,
                                    (frame().size.height - kProgressSize) / 2, kProgressSize, kProgressSize);
    const CGRect inside = CGRectMake(0, 0, kProgressSize, kProgressSize);
    // The spinner and the retry button share one spot, and updateProgressViewState shows at most
    // one of them.
    if (!progressView_) {
        progressView_ = QVUtils::insertView(place, this);
        indicatorView_ = std::make_shared<UIActivityIndicatorView>(inside);
        indicatorView_->setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle::Gray);
        indicatorView_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_SENDING"));
        progressView_->addSubview(indicatorView_);
        retryBtn_ = std::make_shared<QVBtn>(inside);
        retryBtn_->setImage(UIImage::imageNamed("icon_failed"), UIControlStateNormal);
        retryBtn_->setAccessibilityLabel(NSLocalizedString("GLOBAL_RETRY"));
        retryBtn_->addTarget(this, &QVBaseChatCard::resendMessage, UIControlEventTouchUpInside);
        progressView_->addSubview(retryBtn_);
    }
    progressView_->setFrame(place);
    indicatorView_->setFrame(inside);
    retryBtn_->setFrame(inside);
    updateProgressViewState();
}

// Can be called alone when only the state has changed. It does nothing until the first layout of
// an outgoing message has made the views.
void QVBaseChatCard::updateProgressViewState() {
    if (!progressView_ || isIncoming()) {
        return;
    }
    // A message without a state counts as sent.
    switch (message_->messageState.value_or(QVMessage::kStateSent)) {
        case QVMessage::kStateSending:
            progressView_->setHidden(false);
            indicatorView_->setHidden(false);
            indicatorView_->startAnimating();
            retryBtn_->setHidden(true);
            break;
        case QVMessage::kStateFailed:
            progressView_->setHidden(false);
            indicatorView_->stopAnimating();
            indicatorView_->setHidden(true);
            retryBtn_->setHidden(false);
            break;
        default:
            // Hiding the parent hides the retry button too, so that is not touched here.
            progressView_->setHidden(true);
            indicatorView_->stopAnimating();
            break;
    }
}

// --- Actions ---

void QVBaseChatCard::callHandle(const MessageHandle& handle) const {
    // An action nobody has set is ignored, as is one on a card without a message.
    if (handle && message_) {
        handle(message_);
    }
}

void QVBaseChatCard::avatarTapAction() { callHandle(avatarAction_); }

void QVBaseChatCard::resendMessage() { callHandle(resendMessageAction_); }

void QVBaseChatCard::forwardMessageAction() { callHandle(forwardMsgHandle_); }

void QVBaseChatCard::deleteMessageAction() { callHandle(deleteMsgHandle_); }

void QVBaseChatCard::copyMessageAction() {
    if (message_) {
        // A message without text puts an empty string on the pasteboard, replacing what was there.
        UIPasteboard::generalPasteboard().setString(message_->text.value_or(""));
    }
}

void QVBaseChatCard::insertLongTapActionToView(UIView& view) {
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    press->addTarget(this, &QVBaseChatCard::longTapAction);
    view.addGestureRecognizer(press);
}

void QVBaseChatCard::longTapAction(UIGestureRecognizer* recognizer) {
    // A long press reports several states while the finger is down; acting only on the first opens
    // the menu once per press.
    if (!recognizer || recognizer->state() != UIGestureRecognizerState::Began || !message_) {
        return;
    }
    UIView* target = getMessageContainSubView();
    if (!target) {
        return;
    }
    // The system menu needs a first responder, so this comes before the menu is shown.
    becomeFirstResponder();
    // The menu may outlive a card that leaves the screen while it shows.
    const auto weak = std::weak_ptr<UIView>(shared_from_this());
    // Wraps a card method in a closure that holds the card weakly; a choice made after the card is
    // gone does nothing.
    const auto act = [weak](void (QVBaseChatCard::*action)()) {
        return [weak, action] {
            if (const auto self = std::static_pointer_cast<QVBaseChatCard>(weak.lock())) {
                ((*self).*action)();
            }
        };
    };
    std::vector<UIMenuItem> items;
    for (const std::string& key : menuItemKeys(contentType())) {
        // Any key other than copy and forward ends up as delete.
        const auto action = key == "CHAT_POP_MENU_COPY"      ? &QVBaseChatCard::copyMessageAction
                            : key == "CHAT_POP_MENU_FORWARD" ? &QVBaseChatCard::forwardMessageAction
                                                             : &QVBaseChatCard::deleteMessageAction;
        items.push_back(UIMenuItem{NSLocalizedString(key), act(action)});
    }
    UIMenuController& menu = UIMenuController::sharedMenuController();
    menu.setMenuItems(std::move(items));
    const CGSize size = target->frame().size;
    // The rectangle is in the target's own coordinates, hence the zero origin.
    menu.setTargetRect(CGRectMake(0, 0, size.width, size.height), target);
    menu.setMenuVisible(true, true);
}

}  // namespace quelto
