#include "media/PBPhotoBrowser.h"

#include <algorithm>

#include "foundation/LocalizedStringTable.h"
#include "media/PBCaptionView.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowserDelegate.h"

namespace quelto {

PBPhotoBrowser::PBPhotoBrowser(PBPhotoBrowserDelegate* delegate) : delegate_(delegate) {
    automaticallyAdjustsScrollViewInsets = false;
    hidesBottomBarWhenPushed = true;
}

void PBPhotoBrowser::viewDidLoad() {
    view()->setBackgroundColor(UIColor::blackColor());
    view()->setClipsToBounds(true);
    reloadData();
}

std::size_t PBPhotoBrowser::numberOfPhotos() {
    if (!photoCount_) {
        photoCount_ = delegate_ ? delegate_->numberOfPhotosInPhotoBrowser(this) : 0;
    }
    return *photoCount_;
}

std::shared_ptr<PBPhoto> PBPhotoBrowser::photoAtIndex(std::size_t index) {
    if (index >= photos_.size()) {
        return nullptr;
    }
    if (!photos_[index] && delegate_) {
        photos_[index] = delegate_->photoBrowserPhotoAtIndex(this, index);
    }
    return photos_[index];
}

std::shared_ptr<PBCaptionView> PBPhotoBrowser::captionViewForPhotoAtIndex(std::size_t index) {
    if (delegate_) {
        if (auto answer = delegate_->photoBrowserCaptionViewForPhotoAtIndex(this, index)) {
            return *answer;
        }
    }
    std::shared_ptr<PBPhoto> photo = photoAtIndex(index);
    return photo && !photo->caption().empty() ? std::make_shared<PBCaptionView>(photo) : nullptr;
}

void PBPhotoBrowser::reloadData() {
    photoCount_.reset();
    const std::size_t count = numberOfPhotos();
    photos_.assign(count, nullptr);
    currentPageIndex_ = count == 0 ? 0 : std::min(currentPageIndex_, count - 1);
}

void PBPhotoBrowser::setCurrentPhotoIndex(std::size_t index) {
    const std::size_t count = numberOfPhotos();
    if (photos_.size() != count) {
        photos_.assign(count, nullptr);
    }
    currentPageIndex_ = count == 0 ? 0 : std::min(index, count - 1);
}

bool PBPhotoBrowser::photoIsSelectedAtIndex(std::size_t index) {
    return delegate_ && delegate_->photoBrowserIsPhotoSelectedAtIndex(this, index);
}

void PBPhotoBrowser::setPhotoSelectedAtIndex(bool selected, std::size_t index) {
    if (delegate_) {
        delegate_->photoBrowserPhotoAtIndexSelectedChanged(this, index, selected);
    }
}

std::string PBPhotoBrowser::sendOriginImageLabelText() {
    std::string text = NSLocalizedString("GLOBAL_SEND_ORIGIN");
    if (needSendOriginImage_ && delegate_) {
        text += delegate_->photoBrowserSendOriginFileSize(this);
    }
    return text;
}

void PBPhotoBrowser::sendOriginImageButtonPressed() {
    if (displaySendOriginButtons_) {
        needSendOriginImage_ = !needSendOriginImage_;
    }
}

bool PBPhotoBrowser::showsDownloadOriginImageButton() {
    return displayDownloadOriginImageButtons_ && delegate_ &&
           delegate_->photoBrowserNeedShowDownloadOriginImagePhotoAtIndex(this, currentPageIndex_);
}

std::string PBPhotoBrowser::downloadOriginImageFileSizeText() {
    if (!showsDownloadOriginImageButton()) {
        return {};
    }
    return delegate_->photoBrowserDownloadOriginImageFilePhotoAtIndex(this, currentPageIndex_);
}

void PBPhotoBrowser::downloadOriginImageButtonPressed() {
    if (showsDownloadOriginImageButton()) {
        delegate_->photoBrowserDownloadOriginImageURLPhotoAtIndex(this, currentPageIndex_);
    }
}

void PBPhotoBrowser::doneButtonPressed() {
    if (delegate_) {
        delegate_->photoBrowserDidFinishModalPresentation(this);
    } else {
        dismissViewControllerAnimated(true);
    }
}

}  // namespace quelto
