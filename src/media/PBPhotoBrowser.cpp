#include "media/PBPhotoBrowser.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/LocalizedStringTable.h"
#include "media/PBCaptionView.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowserDelegate.h"
#include "media/PBZoomingScrollView.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "services/WebImageManager.h"
#include "ui/UIImage.h"
#include "ui/UINavigationController.h"
#include "ui/UIScrollView.h"

namespace quelto {

PBPhotoBrowser::PBPhotoBrowser(std::weak_ptr<PBPhotoBrowserDelegate> delegate) : delegate_(std::move(delegate)) {
    automaticallyAdjustsScrollViewInsets = false;
    hidesBottomBarWhenPushed = true;
}

void PBPhotoBrowser::viewDidLoad() {
    view()->setBackgroundColor(UIColor::blackColor());
    view()->setClipsToBounds(true);
    pagingScrollView_ = std::make_shared<UIScrollView>(view()->bounds());
    pagingScrollView_->setPagingEnabled(true);
    pagingScrollView_->setBackgroundColor(UIColor::blackColor());
    view()->addSubview(pagingScrollView_);
    scrolling_ = pagingScrollView_->observeScrolling([this] { didScrollPages(); });
    reloadData();
}

void PBPhotoBrowser::viewWillAppear(bool /*animated*/) { layoutPages(); }

PBZoomingScrollView* PBPhotoBrowser::pageDisplayingPhotoAtIndex(std::size_t index) const {
    const auto found = pages_.find(index);
    return found == pages_.end() ? nullptr : found->second.get();
}

void PBPhotoBrowser::layoutPages() {
    if (!pagingScrollView_) {
        return;
    }
    const CGSize size = view()->bounds().size;
    pagingScrollView_->setFrame(CGRect{{}, size});
    pagingScrollView_->setContentSize(CGSizeMake(size.width * static_cast<double>(numberOfPhotos()), size.height));
    for (auto& [index, page] : pages_) {
        page->removeFromSuperview();
    }
    pages_.clear();
    // Scrolling there tiles the pages.
    pagingScrollView_->setContentOffset(CGPointMake(size.width * static_cast<double>(currentPageIndex_), 0));
    tilePages();
}

void PBPhotoBrowser::didScrollPages() {
    const double width = pagingScrollView_->bounds().size.width;
    const std::size_t count = numberOfPhotos();
    if (width > 0 && count > 0) {
        const double page = std::floor(pagingScrollView_->contentOffset().x / width + 0.5);
        currentPageIndex_ = static_cast<std::size_t>(std::clamp(page, 0.0, static_cast<double>(count - 1)));
    }
    tilePages();
}

void PBPhotoBrowser::tilePages() {
    const std::size_t count = numberOfPhotos();
    const std::size_t first = currentPageIndex_ == 0 ? 0 : currentPageIndex_ - 1;
    const std::size_t last = std::min(currentPageIndex_ + 1, count == 0 ? 0 : count - 1);
    std::erase_if(pages_, [&](auto& entry) {
        const bool away = count == 0 || entry.first < first || entry.first > last;
        if (away) {
            entry.second->removeFromSuperview();
        }
        return away;
    });
    const CGSize size = pagingScrollView_->bounds().size;
    for (std::size_t index = first; count > 0 && index <= last; ++index) {
        if (pages_.contains(index)) {
            continue;
        }
        auto page = std::make_shared<PBZoomingScrollView>(
            CGRectMake(size.width * static_cast<double>(index), 0, size.width, size.height));
        page->setZoomPhotosToFill(zoomPhotosToFill_);
        page->setSingleTapHandler([this] { toggleControls(); });
        pagingScrollView_->addSubview(page);
        pages_[index] = page;
        loadPhoto(page, index);
    }
}

void PBPhotoBrowser::loadPhoto(const std::shared_ptr<PBZoomingScrollView>& page, std::size_t index) {
    const std::shared_ptr<PBPhoto> photo = photoAtIndex(index);
    if (!photo || photo->address().empty()) {
        return;
    }
    const std::string& address = photo->address();
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
        // A local copy is read only from inside the app's home.
        if (AppContext::current().home().contains(address)) {
            page->displayImage(UIImage::imageWithContentsOfFile(address));
        }
        return;
    }
    WebImageManager::sharedInstance().loadImageWithURL(
        address, {}, [weakPage = std::weak_ptr<PBZoomingScrollView>(page)](std::shared_ptr<UIImage> image) {
            if (const auto shown = weakPage.lock(); shown && image) {
                shown->displayImage(std::move(image));
            }
        });
}

void PBPhotoBrowser::toggleControls() {
    if (alwaysShowControls_) {
        return;
    }
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(!navigation->isNavigationBarHidden(), true);
    }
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
    layoutPages();
}

void PBPhotoBrowser::setCurrentPhotoIndex(std::size_t index) {
    const std::size_t count = numberOfPhotos();
    if (photos_.size() != count) {
        photos_.assign(count, nullptr);
    }
    currentPageIndex_ = count == 0 ? 0 : std::min(index, count - 1);
    layoutPages();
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
