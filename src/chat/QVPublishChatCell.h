#pragma once
// The card of a post shared into a chat (content type 5): the post's kind and title, its first
// picture and text, its voice clip's length. A text that is no post still draws the frame.

#include "chat/QVShareChatCard.h"

namespace quelto {

class QVPublishAtom;

class QVPublishChatCell : public QVShareChatCard {
public:
    explicit QVPublishChatCell(CGRect frame = CGRectZero);

    // "<activity> <title>", "<vote> <title>", the blog kind alone, or none, by the post's kinds.
    static std::optional<std::string> getTitle(const QVPublishAtom* post);
    static double getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth);

protected:
    SharedItem sharedItem() const override;
};

}  // namespace quelto
