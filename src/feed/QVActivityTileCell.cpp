/*
 * Works out both frames from tableWidth_ on each pass, then moves and refills the views it already
 * has. Subclasses supply the tile and its frame.
 */
#include "feed/QVActivityTileCell.h"

#include "core/QVUtils.h"

namespace quelto {

void QVActivityTileCell::setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) {
    atom_ = atom;
    updateUI();
}

void QVActivityTileCell::updateUI() {
    setBackgroundColor(UIColor::whiteColor());
    const CGRect frame = tileFrame(tableWidth_);
    if (!tile_) {
        tile_ = makeTile(frame);
        tile_->setDisableUserTapAction(true);
        contentView()->addSubview(tile_);
    }
    tile_->setFrame(frame);
    tile_->setPublicAtom(atom_);
    // Starts at the tile's bottom edge: a tile ending at 200 puts the gap at 200 to 216.
    const CGRect gap = CGRectMake(0, CGRectGetMaxY(frame), tableWidth_, kGapHeight);
    if (!spView_) {
        spView_ = QVUtils::insertSPLine(gap, UIColor::fromRGB(242, 242, 242), contentView());
    }
    spView_->setFrame(gap);
}

}  // namespace quelto
