#pragma once
// The feed row of a vote: the author, the show-title strip when inside an activity, and the
// vote card.

#include "feed/QVCellCard.h"

namespace quelto {

class QVVoteCell : public QVCellCard {
public:
    using QVCellCard::QVCellCard;

protected:
    void updateUI() override;
};

}  // namespace quelto
