// The image browser's toolbar and its items, and the selection ticks of the pages.

#include <utility>

#include "foundation/LocalizedStringTable.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "media/PBPhotoBrowserDelegate.h"
#include "media/PBZoomingScrollView.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kOriginItemWidth = 140;
constexpr double kOriginMarkSide = 18;
constexpr double kSelectionButtonInset = 20;
constexpr double kActionButtonWidth = 44;

std::shared_ptr<UILabel> insertToolbarLabel(CGRect frame, const std::string& text, double fontSize,
                                            const UIColor& color, UIView& parent) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(color);
    label->setUserInteractionEnabled(false);
    parent.addSubview(label);
    return label;
}

}  // namespace

// The full-size items first, then the share button at the end; no items, no toolbar.
void PBPhotoBrowser::buildToolbar() {
    const CGSize size = view()->bounds().size;
    toolbar_ = std::make_shared<UIView>(CGRectMake(0, size.height - kToolbarHeight, size.width, kToolbarHeight));
    toolbar_->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    toolbar_->setName("toolbar");
    double x = 5;
    if (displaySendOriginButtons_) {
        sendOriginView_ = getOriginSendView();
        sendOriginView_->setFrame(CGRectMake(x, 0, kOriginItemWidth, kToolbarHeight));
        toolbar_->addSubview(sendOriginView_);
        x += kOriginItemWidth;
    }
    if (displayDownloadOriginImageButtons_) {
        downloadOriginImageView_ = getDownloadOriginImageView();
        downloadOriginImageView_->setFrame(CGRectMake(x, 0, kOriginItemWidth, kToolbarHeight));
        toolbar_->addSubview(downloadOriginImageView_);
    }
    if (displayActionButton_) {
        actionButton_ = std::make_shared<UIButton>(
            CGRectMake(size.width - kActionButtonWidth - 5, 0, kActionButtonWidth, kToolbarHeight));
        actionButton_->setImage(UIImage::imageNamed("PBPhotoBrowser.bundle/images/UIBarButtonItemAction.png"),
                                UIControlStateNormal);
        actionButton_->setName("action");
        actionButton_->addTarget(this, &PBPhotoBrowser::actionButtonPressed, UIControlEventTouchUpInside);
        toolbar_->addSubview(actionButton_);
    }
    if (sendOriginView_ || downloadOriginImageView_ || actionButton_) {
        view()->addSubview(toolbar_);
    }
}

std::shared_ptr<UIView> PBPhotoBrowser::getOriginSendView() {
    auto container = std::make_shared<UIView>(CGRectMake(5, 0, kOriginItemWidth, kToolbarHeight));
    container->setBackgroundColor(UIColor::clearColor());
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(this, &PBPhotoBrowser::sendOriginImageButtonPressed);
    container->addGestureRecognizer(std::move(tap));
    container->setUserInteractionEnabled(true);
    sendOriginImageView_ = std::make_shared<UIImageView>(
        CGRectMake(0, (kToolbarHeight - kOriginMarkSide) / 2, kOriginMarkSide, kOriginMarkSide));
    sendOriginImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    container->addSubview(sendOriginImageView_);
    sendOriginImageLable_ =
        insertToolbarLabel(CGRectMake(23, 0, kOriginItemWidth - kOriginMarkSide - 5, kToolbarHeight),
                           NSLocalizedString("GLOBAL_SEND_ORIGIN"), 13, UIColor::whiteColor(), *container);
    updateSendOriginImageView();
    return container;
}

std::shared_ptr<UIButton> PBPhotoBrowser::getDownloadOriginImageView() {
    auto button = std::make_shared<UIButton>(CGRectMake(5, 0, kOriginItemWidth, kToolbarHeight));
    button->setBackgroundColor(UIColor::clearColor());
    button->addTarget(this, &PBPhotoBrowser::downloadOriginImageButtonPressed, UIControlEventTouchUpInside);
    downloadOriginImageLable_ =
        insertToolbarLabel(CGRectMake(0, 0, kOriginItemWidth, kToolbarHeight / 2),
                           NSLocalizedString("GLOBAL_DOWNLOAD_ORIGIN"), 13, UIColor::whiteColor(), *button);
    downloadOriginImageFileSizeLable_ = insertToolbarLabel(
        CGRectMake(0, kToolbarHeight / 2, kOriginItemWidth, kToolbarHeight / 2), "", 11, UIColor::darkGrayColor(), *button);
    button->setHidden(true);
    return button;
}

// The send-full-size toggle.

std::string PBPhotoBrowser::sendOriginImageLabelText() {
    std::string text = NSLocalizedString("GLOBAL_SEND_ORIGIN");
    const auto answering = delegate();
    if (needSendOriginImage_ && answering) {
        text += answering->photoBrowserSendOriginFileSize(this);
    }
    return text;
}

void PBPhotoBrowser::updateSendOriginImageView() {
    if (!sendOriginImageView_) {
        return;
    }
    sendOriginImageView_->setImage(UIImage::imageNamed(needSendOriginImage_ ? "btn_sel_select" : "btn_sel_default_no_mark"));
    sendOriginImageLable_->setTextColor(needSendOriginImage_ ? UIColor::whiteColor() : UIColor::darkGrayColor());
    sendOriginImageLable_->setText(sendOriginImageLabelText());
}

void PBPhotoBrowser::sendOriginImageButtonPressed() {
    if (displaySendOriginButtons_) {
        needSendOriginImage_ = !needSendOriginImage_;
        updateSendOriginImageView();
    }
}

// The download-full-size button.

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

void PBPhotoBrowser::updateDownloadOriginImageView(std::size_t index) {
    if (!downloadOriginImageView_) {
        return;
    }
    const auto answering = delegate();
    const bool shows = answering && answering->photoBrowserNeedShowDownloadOriginImagePhotoAtIndex(this, index);
    downloadOriginImageView_->setHidden(!shows);
    if (answering) {
        downloadOriginImageFileSizeLable_->setText(NSLocalizedString("GLOBAL_DOWNLOAD_ORIGIN_SIZE") +
                                                   answering->photoBrowserDownloadOriginImageFilePhotoAtIndex(this, index));
    }
}

void PBPhotoBrowser::downloadOriginImageButtonPressed() {
    const auto told = delegate();
    if (told && photoAtIndex(currentPageIndex_) && showsDownloadOriginImageButton()) {
        told->photoBrowserDownloadOriginImageURLPhotoAtIndex(this, currentPageIndex_);
    }
}

// Selection ticks: the delegate keeps the selection; the buttons mirror it.

bool PBPhotoBrowser::photoIsSelectedAtIndex(std::size_t index) {
    const auto answering = delegate();
    return displaySelectionButtons_ && answering && answering->photoBrowserIsPhotoSelectedAtIndex(this, index);
}

void PBPhotoBrowser::setPhotoSelectedAtIndex(bool selected, std::size_t index) {
    if (const auto told = delegate(); told && displaySelectionButtons_) {
        told->photoBrowserPhotoAtIndexSelectedChanged(this, index, selected);
    }
    updateSendOriginImageView();
}

std::shared_ptr<UIButton> PBPhotoBrowser::makeSelectionButton(std::size_t index) {
    const auto off = UIImage::imageNamed("PBPhotoBrowser.bundle/images/ImageSelectedOff.png");
    auto button = std::make_shared<UIButton>(CGRect{{}, off->size()});
    button->setImage(off, UIControlStateNormal);
    button->setImage(UIImage::imageNamed("PBPhotoBrowser.bundle/images/ImageSelectedOn.png"), UIControlStateSelected);
    button->setSelected(photoIsSelectedAtIndex(index));
    button->addTarget(this, &PBPhotoBrowser::selectedButtonTapped, UIControlEventTouchUpInside);
    return button;
}

// Top right of the page, below the navigation bar while the bars show.
void PBPhotoBrowser::layoutSelectionButton(PBZoomingScrollView& page) {
    UIButton* button = page.selectedButton();
    if (!button) {
        return;
    }
    double top = kSelectionButtonInset;
    if (UINavigationController* navigation = navigationController(); navigation && !navigation->isNavigationBarHidden()) {
        const CGRect bar = navigation->navigationBar().frame();
        top += bar.origin.y + bar.size.height;
    }
    const CGRect pageFrame = page.frame();
    const CGSize size = button->frame().size;
    button->setFrame(CGRectMake(pageFrame.origin.x + pageFrame.size.width - kSelectionButtonInset - size.width, top,
                                size.width, size.height));
}

void PBPhotoBrowser::selectedButtonTapped(UIButton* button) {
    button->setSelected(!button->isSelected());
    for (auto& [index, page] : pages_) {
        if (page->selectedButton() == button) {
            if (page->index() != PBZoomingScrollView::kNoIndex) {
                setPhotoSelectedAtIndex(button->isSelected(), page->index());
            }
            return;
        }
    }
}

void PBPhotoBrowser::updateVisiblePageStates() {
    for (auto& [index, page] : pages_) {
        if (UIButton* button = page->selectedButton()) {
            button->setSelected(photoIsSelectedAtIndex(page->index()));
        }
    }
}

// The share button works only on a photo on show.
void PBPhotoBrowser::updateActionButton() {
    if (actionButton_) {
        const std::shared_ptr<PBPhoto> photo = holdsPhotoAtIndex(currentPageIndex_) ? photos_[currentPageIndex_] : nullptr;
        actionButton_->setEnabled(photo && photo->underlyingImage());
    }
}

}  // namespace quelto
