#pragma once
// The card of a post shared into a chat (content type 5): the post's kind and title, its first
// picture and text, its voice clip's length. A text that is no post still draws the frame.

#include "chat/QVShareChatCard.h"

namespace quelto {

class QVPublishChatCell : public QVShareChatCard {
public:
    explicit QVPublishChatCell(CGRect frame = CGRectZero);

    // The message's post as the card shows it, titled "<activity> <title>", "<vote> <title>",
    // the blog kind alone, or not at all, by the post's kinds. Any thread.
    static SharedItem sharedItemOf(const QVMessage& message);
};

}  // namespace quelto
