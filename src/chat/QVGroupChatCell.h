#pragma once
// The card of a group shared into a chat (content type 6, share object type 0): "<group> name",
// the group's avatar and description.

#include "chat/QVShareChatCard.h"

namespace quelto {

class QVGroup;

class QVGroupChatCell : public QVShareChatCard {
public:
    explicit QVGroupChatCell(CGRect frame = CGRectZero);

    static std::optional<std::string> getTitle(const QVGroup* group);
    static double getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth);

protected:
    SharedItem sharedItem() const override;
};

}  // namespace quelto
