/*
 * Adds an add cell and a tip line to the grid's layout. updateUI has layoutPictures reserve one
 * slot more while there is room, fills that slot, then puts the tip under the container and sizes
 * the view around both before it tells the owner.
 */
#include "editors/PickerImageView.h"

#include "BaseUI-Kit/QVImageView.h"
#include "core/LocalizedFormat.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

PickerImageView::PickerImageView(CGRect frame)
    : PickerImageGridView(frame) {
    CGRect container = imagesContainView()->frame();
    container.size.height = frame.size.height - kTipHeight;
    imagesContainView()->setFrame(container);
    tipLable_ = QVUtils::insertLabel(CGRectMake(0, frame.size.height - kTipHeight, frame.size.width, kTipHeight), "",
                                     this);
    tipLable_->setFont(UIFont::boldSystemFontOfSize(14));
    tipLable_->setTextColor(UIColor::lightGrayColor());
    // This has to follow the making of tipLable_, which updateUI moves and fills.
    updateUI();
}

void PickerImageView::updateUI() {
    // The add cell takes a slot while there is room for another picture.
    const bool full = atom() && atom()->getMultiImagesAtom().size() >= kMaxPictures;
    // The reserved slot counts towards the height: with five pictures the add cell opens a second
    // row.
    const std::size_t pictures = layoutPictures(full ? 0 : 1);
    const double width = imagesContainView()->frame().size.width;
    // Without this, addCell would go on returning the last layout's cell once the post is full.
    addCell_.reset();
    if (pictures < kMaxPictures) {
        addCell_ = QVUtils::insertImgView(slotFrame(pictures, width), UIImage::imageNamed("btn_publish_add_photo"),
                                          imagesContainView());
        addCell_->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { addNewImageAction(); }, addCell_.get());
    }
    const CGRect container = imagesContainView()->frame();
    tipLable_->setFrame(CGRectMake(0, CGRectGetMaxY(container), container.size.width, kTipHeight));
    // The values are unsigned, so the minimum keeps the subtraction from wrapping: ten pictures
    // leave 0.
    const std::size_t left = kMaxPictures - std::min(pictures, kMaxPictures);
    tipLable_->setText(
        LocalizedFormat::string(left == 1 ? "POST_LEAVE_IMAGE_TIP" : "POST_LEAVE_IMAGES_TIP", {std::to_string(left)}));
    CGRect frame = this->frame();
    frame.size.height = CGRectGetMaxY(container) + kTipHeight;
    setFrame(frame);
    finishLayout();
}

void PickerImageView::addNewImageAction() {
    if (addHandle_) {
        addHandle_();
    }
}

}  // namespace quelto
