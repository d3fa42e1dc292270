#pragma once
// The card of a group shared into a chat (content type 6, share object type 0): "<group> name",
// the group's avatar and description.

#include "chat/QVShareChatCard.h"

namespace quelto {

class QVGroupChatCell : public QVShareChatCard {
public:
    explicit QVGroupChatCell(CGRect frame = CGRectZero);

    // The message's group as the card shows it; no title without a group. Any thread.
    static SharedItem sharedItemOf(const QVMessage& message);
};

}  // namespace quelto
