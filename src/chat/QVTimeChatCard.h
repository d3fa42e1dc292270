#pragma once
// The time separator between messages: the time in a small grey label centred in a 20 pt row.
// No avatar, name, bubble, send state or menu. Main thread only, except the height.

#include <memory>

#include "chat/QVBaseChatCard.h"

namespace quelto {

class QVTimeChatCard : public QVBaseChatCard {
public:
    static constexpr double kCardHeight = 20;

    explicit QVTimeChatCard(CGRect frame = CGRectZero);

    static double getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth);

    void updateCard() override;
    UILabel* timeLable() const { return timeLable_.get(); }

private:
    std::shared_ptr<UILabel> timeLable_;
};

}  // namespace quelto
