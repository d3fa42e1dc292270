#pragma once
// The alert line of a group or system event: its wording in a grey rounded label centred in
// the row, wrapped within the row's width less 40 pt. No avatar, name, bubble, send state or
// menu. Main thread only, except the height.

#include <memory>

#include "chat/QVBaseChatCard.h"

namespace quelto {

class QVAlertChatCard : public QVBaseChatCard {
public:
    explicit QVAlertChatCard(CGRect frame = CGRectZero);

    // The text's height in the 14 pt system font within the width less 40, at least 48; the
    // chat's type plays no part.
    static double getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth);

    void updateCard() override;
    UILabel* alertLable() const { return alertLable_.get(); }

private:
    std::shared_ptr<UILabel> alertLable_;
};

}  // namespace quelto
