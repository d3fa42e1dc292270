/*
 * Shows one picture of a post and keeps the picture and its post together, so that a tap can
 * announce both. Setting or forgetting a picture first cancels the running load, and only then
 * changes what the view holds.
 */
#include "feed/QVImageAtomView.h"

#include "BaseUI-Kit/QVViewController.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "ui/UIImage.h"

namespace quelto {

QVImageAtomView::QVImageAtomView(CGRect frame) : QVImageView(frame) {
    setContentMode(UIViewContentMode::ScaleAspectFill);
    setClipsToBounds(true);
    setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(
        this, [this](UIGestureRecognizer*) { tapAction(); }, this);
}

void QVImageAtomView::setImageFile(const std::shared_ptr<QVMediaFile>& media,
                                   const std::shared_ptr<QVPublishAtom>& post) {
    cancelCurrentImageLoad();
    mediaFile_ = media;
    atom_ = post;
    // Without a picture only the cancelling and the new post take effect; the image on screen is
    // left as it was.
    if (media) {
        QVImageView::setImageFile(*media,
                                  UIImage::imageNamed(GlobalData::sharedInstance().defultImage));
    }
}

void QVImageAtomView::forgetImageFile() {
    cancelCurrentImageLoad();
    mediaFile_.reset();
    atom_.reset();
}

void QVImageAtomView::tapAction() {
    // After forgetImageFile, or before the first setImageFile, there is nothing to browse and the
    // tap is ignored.
    if (!mediaFile_ || !atom_) {
        return;
    }
    NotificationCenter::defaultCenter().post(
        Notification{QVViewController::kImageBrowerAction,
                     std::any(QVViewController::PostPictureObject{mediaFile_, atom_}),
                     nullptr,
                     {}});
}

}  // namespace quelto
