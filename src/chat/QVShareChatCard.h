#pragma once
// What the shared-post and shared-group cards have in common: under the sender's avatar, name
// line and send state, a white bubble with a title of at most two lines, a square picture with
// a text beside it (and, for a post with a voice clip, the clip's length), and below the bubble
// a small tag with the app's logo and name. Everything inside the message area is rebuilt at
// each update, so a reused card shows only the new item. Its menu offers only Delete. Main
// thread only, except the heights.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "chat/QVBaseChatCard.h"

namespace quelto {

class QVShareChatCard : public QVBaseChatCard {
public:
    static constexpr double kContentHeight = 80;
    static constexpr double kShareFromHeight = 30;

    // The item as the card shows it, read from the message's text.
    struct SharedItem {
        std::optional<std::string> title{};
        // None: no text label at all; an empty text still gets one.
        std::optional<std::string> content{};
        std::optional<std::string> pictureURL{};
        UIColor pictureBorder{};
        std::optional<std::int64_t> voiceMilliseconds{};
    };
    // How a kind of shared card reads its item from a message; any thread.
    using ItemReader = SharedItem (*)(const QVMessage& message);

    // The title's height in a table `maxWidth` wide: at most two lines of bold 14 pt text in
    // the width less 126, plus 10; 10 without a title.
    static double getTitleHeight(const std::optional<std::string>& title, double maxWidth);
    // The height of the card `readItem` fills: title, content, tag and 10 pt below, with the
    // name line's 16 pt where it shows.
    static double getCardHeight(ItemReader readItem, const QVMessage& message, std::int32_t conversationType,
                                double maxWidth);

    UIView* getMessageContainSubView() const override { return msgContentView(); }

protected:
    QVShareChatCard(CGRect frame, ItemReader readItem);

    void updateMessageView() override;

private:
    void setupTitleView(UIView& parent, CGRect frame, const SharedItem& item);
    void setupContentView(UIView& parent, CGRect frame, const SharedItem& item);
    void insertAudioView(CGRect frame, UIView& parent, std::int64_t milliseconds);
    void setupMessageFromView(UIView& parent, CGRect frame);

    ItemReader readItem_;
};

}  // namespace quelto
