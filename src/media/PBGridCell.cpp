/*
 * Shows one thumbnail and keeps it in step with its photo. The grid controller fills in the photo,
 * the selection state and the index, then calls displayImage if the picture is at hand. Otherwise
 * the cell waits for the photo's notifications, which move the ring and at the end bring up the
 * picture or the error picture. Presses on the check button travel through the grid controller to
 * the browser.
 */
#include "media/PBGridCell.h"

#include <cmath>

#include "foundation/NotificationCenter.h"
#include "media/CircularProgressView.h"
#include "media/PBGridViewController.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "media/PBZoomingScrollView.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UITouch.h"

namespace quelto {

namespace {

constexpr double kTouchedAlpha = 0.6;

}  // namespace

PBGridCell::PBGridCell(CGRect frame, std::string reuseIdentifier)
    : UICollectionViewCell(frame, std::move(reuseIdentifier)),
      imageView_(std::make_shared<UIImageView>(CGRect{{}, frame.size})),
      loadingIndicator_(std::make_shared<CircularProgressView>(CGRectMake(0, 0, 40, 40))),
      selectedButton_(std::make_shared<UIButton>(CGRectMake(0, 0, kSelectedButtonSide, kSelectedButtonSide))) {
    setBackgroundColor(UIColor::colorWithWhite(0.12, 1));
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);
    selectedButton_->setImage(UIImage::imageNamed("PBPhotoBrowser.bundle/images/ImageSelectedSmallOff.png"),
                              UIControlStateNormal);
    selectedButton_->setImage(UIImage::imageNamed("PBPhotoBrowser.bundle/images/ImageSelectedSmallOn.png"),
                              UIControlStateSelected);
    // Acts on touch down, so the check mark flips before the finger lifts.
    selectedButton_->addTarget(this, &PBGridCell::selectionButtonPressed, UIControlEventTouchDown);
    selectedButton_->setAccessibilityTraits(UIAccessibilityTraitToggleButton);
    selectedButton_->setHidden(true);
    addSubview(selectedButton_);
    // The ring lies over the picture and must not take touches meant for the cell.
    loadingIndicator_->setUserInteractionEnabled(false);
    addSubview(loadingIndicator_);
    // Both observers are registered once per cell, not per photo. Notifications about other photos
    // arrive here too, and the pointer comparison drops them; after prepareForReuse has emptied
    // photo_, none matches.
    loadingDidEnd_ = NotificationCenter::defaultCenter().addObserver(
        PBPhoto::kLoadingDidEndNotification, [this](const Notification& note) {
            const auto* photo = note.objectAs<std::shared_ptr<PBPhoto>>();
            if (!photo || *photo != photo_) {
                return;
            }
            if (photo_->underlyingImage()) {
                displayImage();
            } else {
                showImageFailure();
            }
            hideLoadingIndicator();
        });
    progressObserver_ = NotificationCenter::defaultCenter().addObserver(
        PBPhoto::kProgressNotification, [this](const Notification& note) {
            if (const std::optional<float> progress = PBPhoto::progressOf(note, photo_)) {
                loadingIndicator_->setProgress(*progress);
            }
        });
}

// Only chooses between ring, no ring and error picture. A picture already loaded is not drawn
// here; that takes a displayImage call.
void PBGridCell::setPhoto(std::shared_ptr<PBPhoto> photo) {
    photo_ = std::move(photo);
    if (!photo_) {
        showImageFailure();
    } else if (photo_->underlyingImage()) {
        hideLoadingIndicator();
    } else {
        showLoadingIndicator();
    }
}

// Sets the flag and the button together and does not tell the browser, so the grid can use it to
// copy the browser's state into the cell.
void PBGridCell::setIsSelected(bool selected) {
    isSelected_ = selected;
    selectedButton_->setSelected(selected);
}

void PBGridCell::displayImage() {
    imageView_->setImage(photo_ ? photo_->underlyingImage() : nullptr);
    // Reads selectionMode_ now, so the mode has to be set before the picture is displayed.
    selectedButton_->setHidden(!selectionMode_);
    hideImageFailure();
}

void PBGridCell::showLoadingIndicator() {
    loadingIndicator_->setProgress(0);
    loadingIndicator_->setHidden(false);
    hideImageFailure();
}

void PBGridCell::hideLoadingIndicator() { loadingIndicator_->setHidden(true); }

void PBGridCell::showImageFailure() {
    // Made at the first failure and kept until hideImageFailure drops it, so repeated failures
    // don't stack error pictures.
    if (!loadingError_) {
        loadingError_ = std::make_shared<UIImageView>(UIImage::imageNamed(PBZoomingScrollView::kErrorImageName));
        loadingError_->setUserInteractionEnabled(false);
        // centerInCell works from the frame's size, so the view needs its size first.
        loadingError_->sizeToFit();
        addSubview(loadingError_);
    }
    hideLoadingIndicator();
    imageView_->setImage(nullptr);
    centerInCell(*loadingError_);
}

void PBGridCell::hideImageFailure() {
    if (loadingError_) {
        loadingError_->removeFromSuperview();
        loadingError_.reset();
    }
}

void PBGridCell::selectionButtonPressed() {
    selectedButton_->setSelected(!selectedButton_->isSelected());
    isSelected_ = selectedButton_->isSelected();
    // The button has already changed by now; without a grid controller or browser the choice stays
    // in this cell.
    if (gridController_ && gridController_->browser()) {
        gridController_->browser()->setPhotoSelectedAtIndex(isSelected_, index_);
    }
}

void PBGridCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGSize size = bounds().size;
    imageView_->setFrame(CGRect{{}, size});
    centerInCell(*loadingIndicator_);
    if (loadingError_) {
        centerInCell(*loadingError_);
    }
    // The button keeps its size and sits in the top right corner: in a cell 106 wide, a button of
    // 44 starts at x = 62.
    const CGSize button = selectedButton_->frame().size;
    selectedButton_->setFrame(CGRectMake(size.width - button.width, 0, button.width, button.height));
}

// Rounds the origin down to whole points: a 40-point ring in a 107-point cell gives 33.5, so it
// starts at 33.
void PBGridCell::centerInCell(UIView& view) const {
    const CGSize size = bounds().size;
    CGRect frame = view.frame();
    frame.origin =
        CGPointMake(std::floor((size.width - frame.size.width) / 2), std::floor((size.height - frame.size.height) / 2));
    view.setFrame(frame);
}

// The index, selection mode and selected flag keep their old values here; the grid controller
// overwrites them when it fills the cell again.
void PBGridCell::prepareForReuse() {
    photo_.reset();
    gridController_ = nullptr;
    imageView_->setImage(nullptr);
    loadingIndicator_->setProgress(0);
    selectedButton_->setHidden(true);
    hideImageFailure();
    UICollectionViewCell::prepareForReuse();
}

void PBGridCell::touchesBegan(const UITouch& touch) {
    imageView_->setAlpha(kTouchedAlpha);
    UICollectionViewCell::touchesBegan(touch);
}

void PBGridCell::touchesEnded(const UITouch& touch) {
    imageView_->setAlpha(1);
    UICollectionViewCell::touchesEnded(touch);
}

// A touch can be cancelled instead of ended, and without this the thumbnail would stay dimmed.
void PBGridCell::touchesCancelled(const UITouch& touch) {
    imageView_->setAlpha(1);
    UICollectionViewCell::touchesCancelled(touch);
}

}  // namespace quelto
