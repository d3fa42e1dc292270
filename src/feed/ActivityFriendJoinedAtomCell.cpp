/*
 * Sizes the friends-joined tile from the table's width and makes the view that fills it, for the
 * base row class to place.
 */
#include "feed/ActivityFriendJoinedAtomCell.h"

#include "foundation/Log.h"

namespace quelto {

ActivityFriendJoinedAtomCell::~ActivityFriendJoinedAtomCell() {
    logFunctionAndLine();
}

double ActivityFriendJoinedAtomCell::computeAvitivtyFriendJoinedAtomHeight(double tableWidth) {
    // Multiplied before dividing: a table 320 wide gives a tile 180 high.
    return tableWidth * 9 / 16;
}

CGRect ActivityFriendJoinedAtomCell::tileFrame(double tableWidth) const {
    return CGRectMake(0, 0, tableWidth, computeAvitivtyFriendJoinedAtomHeight(tableWidth));
}

std::shared_ptr<QVActivityTileView> ActivityFriendJoinedAtomCell::makeTile(CGRect frame) const {
    return std::make_shared<ActivityFriendJoinedAtomView>(frame);
}

}  // namespace quelto
