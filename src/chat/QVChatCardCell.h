#pragma once
// The row of the chat screen's message table: one message card, chosen by the message's content
// type, kept while the next message the row shows needs the same kind, replaced otherwise. The
// row height of every message comes from measureMessage, which makes no view and may run on any
// thread; what it measured besides the height is handed back to the card, so a row's text is laid
// out once for its height and its card. The card's actions reach the row's five handles; the card holds the row weakly.
// Main thread only, except the height.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ui/CGGeometry.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class QVBaseChatCard;
class QVConversation;
class QVMessage;

class QVChatCardCell : public UITableViewCell {
public:
    using MessageHandle = std::function<void(const std::shared_ptr<QVMessage>&)>;
    static constexpr const char* kReuseIdentifier = "QVChatCardCell";

    // The card kinds; None shows nothing and takes no height.
    enum class CardKind { None, Text, Picture, Voice, Alert, SharedPost, SharedGroup, Time };
    static CardKind cardKindOf(const QVMessage& message);
    // A table reuses a row of each kind for that kind, so its card is kept, not made again.
    static const char* reuseIdentifierOf(CardKind kind);

    explicit QVChatCardCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                            std::string reuseIdentifier = kReuseIdentifier);

    // A row's height, and for a text card the text's width and the card's height without the
    // name line (QVTextChatCard::getCardSize).
    struct Measure {
        double height = 0;
        std::optional<CGSize> textCardSize;
    };
    static Measure measureMessage(const QVMessage& message, std::int32_t conversationType, double maxWidth);
    static double computeMessageHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth);

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }

    void setAvatarAction(MessageHandle handle) { avatarAction_ = std::move(handle); }
    void setResendMessageAction(MessageHandle handle) { resendMessageAction_ = std::move(handle); }
    void setImageClickHandle(MessageHandle handle) { imageClickHandle_ = std::move(handle); }
    void setForwardMsgHandle(MessageHandle handle) { forwardMsgHandle_ = std::move(handle); }
    void setDeleteMsgHandle(MessageHandle handle) { deleteMsgHandle_ = std::move(handle); }

    // Binds the row and lays its card out (the handles are set first); `measured` is what the
    // caller measured already at this cell's width.
    void setMessage(std::shared_ptr<QVMessage> message, std::shared_ptr<QVConversation> conversation,
                    std::int32_t conversationType, const std::optional<Measure>& measured = std::nullopt);
    const std::shared_ptr<QVMessage>& message() const { return message_; }
    QVBaseChatCard* cardView() const { return cardView_.get(); }

    void avatarActionFromMessage(const std::shared_ptr<QVMessage>& message);
    void resendMessage(const std::shared_ptr<QVMessage>& message);
    void browserImage(const std::shared_ptr<QVMessage>& message);

private:
    void replaceCard(CardKind kind);
    void installCardHandles();
    // A handle of the card that reaches this row while it lives.
    std::function<void(const std::shared_ptr<QVMessage>&)> relay(MessageHandle QVChatCardCell::*handle);

    std::shared_ptr<QVBaseChatCard> cardView_;
    CardKind cardKind_ = CardKind::None;
    std::shared_ptr<QVMessage> message_;
    std::shared_ptr<QVConversation> conversation_;
    double tableViewWidth_ = 0;
    MessageHandle avatarAction_;
    MessageHandle resendMessageAction_;
    MessageHandle imageClickHandle_;
    MessageHandle forwardMsgHandle_;
    MessageHandle deleteMsgHandle_;
};

}  // namespace quelto
