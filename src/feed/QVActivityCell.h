#pragma once
// The feed row of an activity: the author, the show-title strip when inside an activity, and
// the activity card. Hidden notices never reach it, so it has no notice branch.

#include "feed/QVCellCard.h"

namespace quelto {

class QVActivityCell : public QVCellCard {
public:
    using QVCellCard::QVCellCard;

protected:
    void updateUI() override;
};

}  // namespace quelto
