/*
 * Gives the tile row its card: a frame at the row's origin with a fixed height whatever the width,
 * and an ActivityAlertAtomView in it, the type alertView() casts to.
 */
#include "activities/ActivityAlertAtomCell.h"

#include "foundation/Log.h"

namespace quelto {

ActivityAlertAtomCell::~ActivityAlertAtomCell() { logFunctionAndLine(); }

double ActivityAlertAtomCell::computeActivityAlertAtomCellAtomHeight(double /*tableWidth*/) { return kCardHeight; }

CGRect ActivityAlertAtomCell::tileFrame(double tableWidth) const {
    return CGRectMake(0, 0, tableWidth, computeActivityAlertAtomCellAtomHeight(tableWidth));
}

std::shared_ptr<QVActivityTileView> ActivityAlertAtomCell::makeTile(CGRect frame) const {
    return std::make_shared<ActivityAlertAtomView>(frame);
}

}  // namespace quelto
