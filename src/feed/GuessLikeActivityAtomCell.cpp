/*
 * Places the summary tile in its row and makes its view.
 */
#include "feed/GuessLikeActivityAtomCell.h"

#include "foundation/Log.h"

namespace quelto {

GuessLikeActivityAtomCell::~GuessLikeActivityAtomCell() {
    logFunctionAndLine();
}

CGRect GuessLikeActivityAtomCell::tileFrame(double tableWidth) const {
    // The height is given the full table width because computeAvitivtyAtomHeight takes off the
    // side margins itself; passing the narrowed width would subtract them twice.
    return CGRectMake(10, 0, tableWidth - 20,
                      GuessLikeActivityAtomView::computeAvitivtyAtomHeight(tableWidth));
}

std::shared_ptr<QVActivityTileView> GuessLikeActivityAtomCell::makeTile(CGRect frame) const {
    return std::make_shared<GuessLikeActivityAtomView>(frame);
}

}  // namespace quelto
