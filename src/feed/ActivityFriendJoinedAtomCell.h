#pragma once
// The row of an activity's friends-joined tile: the tile across the whole row, the gap under it.

#include "feed/ActivityFriendJoinedAtomView.h"
#include "feed/QVActivityTileCell.h"

namespace quelto {

class ActivityFriendJoinedAtomCell : public QVActivityTileCell {
public:
    using QVActivityTileCell::QVActivityTileCell;
    ~ActivityFriendJoinedAtomCell() override;

    // The tile's height in a table `tableWidth` wide: 16:9.
    static double computeAvitivtyFriendJoinedAtomHeight(double tableWidth);

    ActivityFriendJoinedAtomView* atomView() const {
        return static_cast<ActivityFriendJoinedAtomView*>(tileView());
    }

protected:
    CGRect tileFrame(double tableWidth) const override;
    std::shared_ptr<QVActivityTileView> makeTile(CGRect frame) const override;
};

}  // namespace quelto
