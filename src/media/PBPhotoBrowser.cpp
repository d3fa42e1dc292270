#include "media/PBPhotoBrowser.h"

#include <algorithm>
#include <utility>

#include "foundation/LocalizedStringTable.h"
#include "media/PBCaptionView.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowserDelegate.h"

namespace quelto {

PBPhotoBrowser::PBPhotoBrowser(std::weak_ptr<PBPhotoBrowserDelegate> delegate) : delegate_(std::move(delegate)) {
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
        const auto answering = delegate();
        photoCount_ = answering ? answering->numberOfPhotosInPhotoBrowser(this) : 0;
    }
    return *photoCount_;
}

std::shared_ptr<PBPhoto> PBPhotoBrowser::photoAtIndex(std::size_t index) {
    if (index >= photos_.size()) {
        return nullptr;
    }
    if (!photos_[index]) {
        if (const auto answering = delegate()) {
            photos_[index] = answering->photoBrowserPhotoAtIndex(this, index);
        }
    }
    return photos_[index];
}

std::shared_ptr<PBCaptionView> PBPhotoBrowser::captionViewForPhotoAtIndex(std::size_t index) {
    if (const auto answering = delegate()) {
        if (auto answer = answering->photoBrowserCaptionViewForPhotoAtIndex(this, index)) {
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
    const auto answering = delegate();
    return answering && answering->photoBrowserIsPhotoSelectedAtIndex(this, index);
}

void PBPhotoBrowser::setPhotoSelectedAtIndex(bool selected, std::size_t index) {
    if (const auto told = delegate()) {
        told->photoBrowserPhotoAtIndexSelectedChanged(this, index, selected);
    }
}

std::string PBPhotoBrowser::sendOriginImageLabelText() {
    std::string text = NSLocalizedString("GLOBAL_SEND_ORIGIN");
    const auto answering = delegate();
    if (needSendOriginImage_ && answering) {
        text += answering->photoBrowserSendOriginFileSize(this);
    }
    return text;
}

void PBPhotoBrowser::sendOriginImageButtonPressed() {
    if (displaySendOriginButtons_) {
        needSendOriginImage_ = !needSendOriginImage_;
    }
}

bool PBPhotoBrowser::showsDownloadOriginImageButton() {
    const auto answering = delegate();
    return displayDownloadOriginImageButtons_ && answering &&
           answering->photoBrowserNeedShowDownloadOriginImagePhotoAtIndex(this, currentPageIndex_);
}

std::string PBPhotoBrowser::downloadOriginImageFileSizeText() {
    const auto answering = delegate();
    if (!answering || !showsDownloadOriginImageButton()) {
        return {};
    }
    return answering->photoBrowserDownloadOriginImageFilePhotoAtIndex(this, currentPageIndex_);
}

void PBPhotoBrowser::downloadOriginImageButtonPressed() {
    const auto told = delegate();
    if (told && showsDownloadOriginImageButton()) {
        told->photoBrowserDownloadOriginImageURLPhotoAtIndex(this, currentPageIndex_);
    }
}

void PBPhotoBrowser::doneButtonPressed() {
    if (const auto told = delegate()) {
        told->photoBrowserDidFinishModalPresentation(this);
    } else {
        dismissViewControllerAnimated(true);
    }
}

}  // namespace quelto
