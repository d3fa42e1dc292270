/*
 * Manages the tile's tap and fills in the title, count and picture for the concrete tiles. Nothing
 * here creates imageView_ or assigns atom_: a subclass does both before it asks for the contents
 * to be shown.
 */
#include "feed/QVActivityTileView.h"

#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UILabel.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

QVActivityTileView::QVActivityTileView(CGRect frame) : QVBaseView(frame) {
    setDisableUserTapAction(false);
}

void QVActivityTileView::setDisableUserTapAction(bool disable) {
    // The old recognizer goes first in either case, so repeated calls with false leave one and a
    // tap calls the handle once.
    if (gesture_) {
        removeGestureRecognizer(gesture_.get());
        gesture_.reset();
    }
    if (!disable) {
        gesture_ = QVUtils::addTapGestureTarget(
            this, [this](UIGestureRecognizer*) { showActivtyDetailAction(); }, this);
    }
}

void QVActivityTileView::showActivtyDetailAction() {
    if (showActivityDetailHandle_ && atom_) {
        showActivityDetailHandle_(atom_);
    }
}

void QVActivityTileView::showTitleCountAndPicture(UILabel& title, UILabel& count) {
    // atom_ must be set by now. A missing title clears the label, so a reused tile doesn't keep
    // the last activity's, and a missing count shows as 0.
    title.setText(atom_->title.value_or(""));
    count.setText(NSLocalizedString("HOME_PAGE_GUESS_YOU_JOIN_COUNT") + " " +
                  std::to_string(atom_->joined_count.get().value_or(0)));
    showActivityPicture();
}

void QVActivityTileView::showActivityPicture() {
    if (!atom_ || !imageView_) {
        return;
    }
    const GlobalData& global = GlobalData::sharedInstance();
    if (const std::shared_ptr<QVMediaFile> picture = atom_->getSingleImageAtom()) {
        imageView_->setImageFromURL(
            QVFileCache::sharedInstance().getThumbnailURLForPublish(*picture),
            UIImage::imageNamed(global.getActivityDefaultImg(picture->id.value_or(0))));
        return;
    }
    imageView_->setImageFromURL(std::nullopt,
                                UIImage::imageNamed(global.getActivityDefaultImg(atom_->id)));
}

}  // namespace quelto
