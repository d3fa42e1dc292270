#pragma once
// The base of every message card of the chat screen: the avatar column, the sender's name line
// in a group chat, the bubble's fill and outline, the send state of an outgoing message with its
// resend button, and the long-press menu (copy, forward, delete). A card never talks to the chat
// manager: each user action leaves through one of its four handlers with the card's message.
//
// Each card class gives its row height from the message, the chat's type and the table's width
// alone (a static getCardHeight, so rows are sized without views, on any thread), and lays itself
// out in updateCard. The message a card shows is the chat screen's copy, which only the main
// thread touches; the screen binds a fresh copy when the message changes. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class CAShapeLayer;
class QVBtn;
class QVConversation;
class QVImageView;
class QVMessage;
class UIActivityIndicatorView;
class UIGestureRecognizer;

class QVBaseChatCard : public QVBaseView {
public:
    using MessageHandle = std::function<void(const std::shared_ptr<QVMessage>&)>;

    static constexpr double kAvatarColumnWidth = 48;
    static constexpr double kAvatarSize = 38;
    static constexpr double kNicknameHeight = 16;
    static constexpr double kBubbleBottomGap = 12;
    static constexpr double kProgressSize = 24;
    static constexpr double kProgressGap = 5;
    static constexpr UIColor kIncomingColor = UIColor::fromRGB(46, 183, 144);
    static constexpr UIColor kOutgoingLineColor = UIColor::fromRGB(50, 50, 50);
    static constexpr UIColor kDarkGreyText = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);

    explicit QVBaseChatCard(CGRect frame = CGRectZero);
    ~QVBaseChatCard() override;

    const std::shared_ptr<QVMessage>& message() const { return message_; }
    const std::shared_ptr<QVConversation>& conversation() const { return conversation_; }
    // Binds the card; lays nothing out (the cell calls updateCard next). The chat's type is
    // read once here.
    void setMessage(std::shared_ptr<QVMessage> message, std::shared_ptr<QVConversation> conversation,
                    std::int32_t conversationType);
    std::int32_t conversationType() const { return conversationType_; }

    // Lays the whole card out in its frame: by default as a bubble card (layoutBubbleCard).
    virtual void updateCard();
    // The view the long-press menu points at: by default what fills the bubble, if anything.
    virtual UIView* getMessageContainSubView() const { return bubbleContent_; }

    void setAvatarAction(MessageHandle handle) { avatarAction_ = std::move(handle); }
    void setResendMessageAction(MessageHandle handle) { resendMessageAction_ = std::move(handle); }
    void setForwardMsgHandle(MessageHandle handle) { forwardMsgHandle_ = std::move(handle); }
    void setDeleteMsgHandle(MessageHandle handle) { deleteMsgHandle_ = std::move(handle); }

    // The name line's 16 pt, for an incoming message of a group chat.
    static double nicknameOffset(const QVMessage& message, std::int32_t conversationType);
    // The menu's text keys for a content type, in order.
    static std::vector<std::string> menuItemKeys(std::int32_t contentType);

    UIView* avatarView() const { return avatarView_.get(); }
    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    UILabel* nickNameLable() const { return nickNameLable_.get(); }
    UIView* msgContentView() const { return msgContentView_.get(); }
    UIView* progressView() const { return progressView_.get(); }
    UIActivityIndicatorView* indicatorView() const { return indicatorView_.get(); }
    QVBtn* retryBtn() const { return retryBtn_.get(); }
    UIView* bubbleBGImageView() const { return bubbleBGImageView_.get(); }
    UIView* msgImageViewInBGContentView() const { return msgImageViewInBGContentView_.get(); }

    void updateAvatarView();
    void updateNicknameLable();
    void updateProgressView();
    // The send state of the message bound now, without another layout.
    void updateProgressViewState();

    void avatarTapAction();
    void resendMessage();
    void longTapAction(UIGestureRecognizer* recognizer);
    void copyMessageAction();
    void forwardMessageAction();
    void deleteMessageAction();
    bool canBecomeFirstResponder() const override { return true; }

protected:
    bool isIncoming() const;
    std::int32_t contentType() const;
    // The offset of the bubble below the name line for the message bound now.
    double bubbleTop() const;
    // The bubble's x: after the avatar column when incoming, else ending at it.
    double bubbleX(double bubbleWidth) const;
    // The message area, made once (with the long-press recogniser) and placed at `frame`.
    UIView& placeMessageContentView(CGRect frame);
    // The bubble's height: from below the name line down to the bottom gap.
    double bubbleHeight() const;
    // The message area as a bubble `width` wide at the sender's side, filled by `content`.
    UIView& placeFilledBubble(const std::shared_ptr<UIView>& content, double width);
    // Puts `content` of the bubble inside the outline's rounded body, clipped to it, so that
    // nothing of it shows beside the outline (a picture).
    void fitIntoBubbleBody(UIView& content) const;
    // Replace the fill and the outline of `view`, each as large as it.
    void setupBubbleView(UIView& view);
    void setupBubbleLine(UIView& view);
    void insertLongTapActionToView(UIView& view);
    // A label of text `textSize` with 6 pt of room across and 3 pt above and below, centred in
    // the card: the time and alert lines.
    CGRect centredPlate(CGSize textSize) const;
    // Avatar, name line, `updateMessageView`, send state: the text, voice and picture cards.
    void layoutBubbleCard();
    virtual void updateMessageView() {}

private:
    void updateAvatarViewImage();
    void callHandle(const MessageHandle& handle) const;

    std::shared_ptr<QVMessage> message_;
    std::shared_ptr<QVConversation> conversation_;
    std::int32_t conversationType_ = 0;

    std::shared_ptr<UIView> avatarView_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<UILabel> nickNameLable_;
    std::shared_ptr<UIView> msgContentView_;
    std::shared_ptr<UIView> progressView_;
    std::shared_ptr<UIActivityIndicatorView> indicatorView_;
    std::shared_ptr<QVBtn> retryBtn_;
    std::shared_ptr<UIView> bubbleBGImageView_;
    std::shared_ptr<UIView> bubbleBody_;
    std::shared_ptr<CAShapeLayer> bubbleTail_;
    std::shared_ptr<UIView> msgImageViewInBGContentView_;
    std::shared_ptr<UIView> bubbleOutline_;
    UIView* bubbleContent_ = nullptr;

    MessageHandle avatarAction_;
    MessageHandle resendMessageAction_;
    MessageHandle forwardMsgHandle_;
    MessageHandle deleteMsgHandle_;
};

}  // namespace quelto
