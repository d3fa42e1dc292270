#pragma once
// A row of the about-to-start list: the activity's card (96 pt high at the row's width, its
// own tap off, so the row's selection opens the activity) and the grey 16 pt gap under it.

#include "activities/ActivityAlertAtomView.h"
#include "feed/QVActivityTileCell.h"

namespace quelto {

class ActivityAlertAtomCell : public QVActivityTileCell {
public:
    static constexpr const char* kReuseIdentifier = "ActivityAlertAtomCell";
    static constexpr double kCardHeight = 96;

    using QVActivityTileCell::QVActivityTileCell;
    ~ActivityAlertAtomCell() override;

    // The card's height at any width.
    static double computeActivityAlertAtomCellAtomHeight(double tableWidth);

    ActivityAlertAtomView* alertView() const { return static_cast<ActivityAlertAtomView*>(tileView()); }

protected:
    CGRect tileFrame(double tableWidth) const override;
    std::shared_ptr<QVActivityTileView> makeTile(CGRect frame) const override;
};

}  // namespace quelto
