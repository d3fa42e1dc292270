/*
 * Lays out a post's pictures as tappable square cells. The static functions do the arithmetic from
 * a width alone, layoutPictures rebuilds the cells with them, and updateUI then fits the view's
 * own height to the result. finishLayout comes last, so the owner's handle sees the final frame. A
 * subclass can reserve further slots through layoutPictures and place its own cells there.
 */
#include "editors/PickerImageGridView.h"

#include <cmath>

#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

// Two pointers match when they share an owner. This needs no lock, and a kept entry whose picture
// has gone can't match a new picture that reuses its address.
bool isSameGridPicture(const std::weak_ptr<QVMediaFile>& kept, const std::shared_ptr<QVMediaFile>& picture) {
    return !kept.owner_before(picture) && !picture.owner_before(kept);
}

}  // namespace

PickerImageGridView::PickerImageGridView(CGRect frame) : QVBaseView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    imagesContainView_ = QVUtils::insertView(CGRectMake(0, 0, frame.size.width, frame.size.height), this);
}

double PickerImageGridView::cellSide(double width) {
    // At a width of 320 the four gaps take 20, so a side is 300 / 5 = 60.
    return (width - kGap * (kCellsPerRow - 1)) / static_cast<double>(kCellsPerRow);
}

// At a width of 320, slot 7 is column 2 of row 1: x = 2 * 65 = 130 and y = 5 + 65 = 70.
CGRect PickerImageGridView::slotFrame(std::size_t index, double width) {
    const double side = cellSide(width);
    const double column = static_cast<double>(index % kCellsPerRow);
    const double row = static_cast<double>(index / kCellsPerRow);
    return CGRectMake(column * (side + kGap), kGap + row * (side + kGap), side, side);
}

double PickerImageGridView::containerHeight(std::size_t slots, double width) {
    // Rounding up counts a partly filled row as a whole one: six slots at a width of 320 take two
    // rows, 2 * 60 + 3 * 5 = 135.
    const double rows = std::ceil(static_cast<double>(slots) / static_cast<double>(kCellsPerRow));
    return rows * cellSide(width) + (rows + 1) * kGap;
}

void PickerImageGridView::updateUI() {
    // layoutPictures changes the container's height but not its width, so the order in which the
    // two arguments are evaluated doesn't matter.
    const double height = containerHeight(layoutPictures(0), imagesContainView_->frame().size.width);
    CGRect frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
    finishLayout();
}

std::size_t PickerImageGridView::layoutPictures(std::size_t extraSlots) {
    const std::vector<std::shared_ptr<QVMediaFile>> pictures =
        atom_ ? atom_->getMultiImagesAtom() : std::vector<std::shared_ptr<QVMediaFile>>{};
    const double width = imagesContainView_->frame().size.width;
    CGRect container = imagesContainView_->frame();
    container.size.height = containerHeight(pictures.size() + extraSlots, width);
    imagesContainView_->setFrame(container);
    imagesContainView_->cleanSubView();

    // The new list is gathered apart because cachedThumbnail still searches the old one during the
    // loop. Replacing the old list afterwards drops the thumbnails of pictures no longer shown.
    std::vector<std::pair<std::weak_ptr<QVMediaFile>, std::shared_ptr<UIImage>>> thumbnails;
    imageCells_.clear();
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        auto cell = QVUtils::insertImgView(slotFrame(index, width), nullptr, imagesContainView_.get());
        cell->setContentMode(UIViewContentMode::ScaleAspectFill);
        cell->setClipsToBounds(true);
        cell->setUserInteractionEnabled(true);
        cell->setTag(static_cast<int>(index));
        if (auto kept = cachedThumbnail(pictures[index])) {
            cell->setImage(std::move(kept));
        } else {
            cell->setImageFile(*pictures[index], UIImage::imageNamed(GlobalData::sharedInstance().defultMessageImage));
        }
        if (pictures[index]->asset && cell->image()) {
            thumbnails.emplace_back(pictures[index], cell->image());
        }
        // The tap remembers an index, not a picture, so it is valid for the pictures of this
        // layout.
        QVUtils::addTapGestureTarget(this, [this, index](UIGestureRecognizer*) { showImageAction(index); }, cell.get());
        imageCells_.push_back(std::move(cell));
    }
    thumbnails_ = std::move(thumbnails);
    return pictures.size();
}

std::shared_ptr<UIImage> PickerImageGridView::cachedThumbnail(const std::shared_ptr<QVMediaFile>& picture) const {
    for (const auto& [kept, image] : thumbnails_) {
        if (isSameGridPicture(kept, picture)) {
            return image;
        }
    }
    return nullptr;
}

void PickerImageGridView::finishLayout() const {
    if (frameHandle_) {
        frameHandle_();
    }
}

void PickerImageGridView::showImageAction(std::size_t index) {
    if (!atom_) {
        return;
    }
    const std::vector<std::shared_ptr<QVMediaFile>> pictures = atom_->getMultiImagesAtom();
    // The post may have lost pictures since the cells were made, so the index is checked against
    // the current list.
    if (index >= pictures.size()) {
        return;
    }
    NotificationCenter::defaultCenter().post(
        Notification{QVViewController::kImageBrowerSelectionAction,
                     QVViewController::PostPictureObject{pictures[index], atom_}, nullptr, {}});
}

}  // namespace quelto
