#pragma once
// The card of a text message: the text in a bubble as wide as its longest line, links and phone
// numbers drawn as links. A tap on a link opens it in the in-app browser only when it is an
// http or https address (the text is another person's); a tap on a number offers the call. A
// long press anywhere on the text opens the message menu. Main thread only, except the sizes.

#include <memory>
#include <optional>

#include "chat/QVBaseChatCard.h"
#include "ui/AttributedLabelDelegate.h"

namespace quelto {

class AttributedLabel;

class QVTextChatCard : public QVBaseChatCard, public AttributedLabelDelegate {
public:
    static constexpr double kTextFontSize = 14;
    // Two avatar columns and the bubble's two 20 pt margins.
    static constexpr double kTextInset = 136;

    explicit QVTextChatCard(CGRect frame = CGRectZero);

    // The text's width and the card's height without the name line; any thread.
    static CGSize getCardSize(const QVMessage& message, double maxWidth);
    static double getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth);
    // The same from the card size getCardSize gave.
    static double getCardHeight(CGSize cardSize, const QVMessage& message, std::int32_t conversationType);

    // The card size getCardSize gave for this card's message at this card's width, when the
    // row measured it already; none to measure again.
    void setMeasuredCardSize(std::optional<CGSize> size) { measuredCardSize_ = size; }

    UIView* getMessageContainSubView() const override;
    AttributedLabel* textLable() const { return textLable_.get(); }

    void attributedLabelDidSelectLinkWithURL(AttributedLabel* label, const std::string& url) override;
    void attributedLabelDidSelectLinkWithPhoneNumber(AttributedLabel* label, const std::string& phoneNumber) override;

protected:
    void updateMessageView() override;

private:
    std::shared_ptr<AttributedLabel> textLable_;
    std::optional<CGSize> measuredCardSize_;
};

}  // namespace quelto
