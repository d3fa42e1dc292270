// The image browser's toolbar and its items, and the selection ticks of the pages.

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/LocalizedStringTable.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "media/PBPhotoBrowserDelegate.h"
#include "media/PBZoomingScrollView.h"
#include "services/UIApplication.h"
#include "ui/InterfaceRotation.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

// Makes the toolbar's items, places them, and keeps them in step with the current page and the
// delegate's answers. Making and placing are separate: buildToolbar creates only the items whose
// option is on, layoutToolbar gives them frames, and a null item tells the later steps to skip it.
// The update functions hold no state of their own but read the current page, the flags and the
// delegate afresh, so they have to run again whenever one of these changes. Selection ticks belong
// to the pages instead, and a tapped one is traced back to its photo through pages_.
constexpr double kOriginItemWidth = 140;
constexpr double kOriginMarkSide = 18;
constexpr double kSelectionButtonInset = 20;
constexpr double kToolbarButtonWidth = 44;
constexpr double kDisabledArrowAlpha = 0.3;

std::shared_ptr<UILabel> insertToolbarLabel(const std::string& text, double fontSize, const UIColor& color,
                                            UIView& parent) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(color);
    // Touches must pass through the label to its parent, which carries the tap recognizer or the
    // button target.
    label->setUserInteractionEnabled(false);
    parent.addSubview(label);
    return label;
}

// A button of the toolbar showing a picture.
std::shared_ptr<UIButton> makeToolbarButton(const char* imageName, const char* name, UIView& toolbar) {
    auto button = std::make_shared<UIButton>();
    button->setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
    button->setName(name);
    toolbar.addSubview(button);
    return button;
}

// A disabled arrow is drawn faint, as the platform draws a disabled bar button.
void setArrowEnabled(UIButton& arrow, bool enabled) {
    arrow.setEnabled(enabled);
    arrow.setAlpha(enabled ? 1 : kDisabledArrowAlpha);
}

}  // namespace

// The full-size items first, then the arrows, then the share button at the end; placed by
// layoutToolbar.
void PBPhotoBrowser::buildToolbar() {
    toolbar_ = std::make_shared<UIView>();
    toolbar_->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    toolbar_->setName("toolbar");
    // Each option decides here whether its item exists. Turning one on later adds no item by
    // itself, since layout only places what was made.
    if (displaySendOriginButtons_) {
        sendOriginView_ = getOriginSendView();
        toolbar_->addSubview(sendOriginView_);
    }
    if (displayDownloadOriginImageButtons_) {
        downloadOriginImageView_ = getDownloadOriginImageView();
        toolbar_->addSubview(downloadOriginImageView_);
    }
    if (displayNavArrows_) {
        previousButton_ = makeToolbarButton(kPreviousArrowImageName, "previous", *toolbar_);
        previousButton_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_PREVIOUS"));
        previousButton_->addTarget(this, &PBPhotoBrowser::gotoPreviousPage, UIControlEventTouchUpInside);
        nextButton_ = makeToolbarButton(kNextArrowImageName, "next", *toolbar_);
        nextButton_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_NEXT"));
        nextButton_->addTarget(this, &PBPhotoBrowser::gotoNextPage, UIControlEventTouchUpInside);
    }
    if (displayActionButton_) {
        actionButton_ = makeToolbarButton("PBPhotoBrowser.bundle/images/UIBarButtonItemAction.png", "action", *toolbar_);
        actionButton_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_SHARE"));
        actionButton_->addTarget(this, &PBPhotoBrowser::actionButtonPressed, UIControlEventTouchUpInside);
    }
    // Also what puts the toolbar into the view; nothing above does so.
    layoutToolbar();
}

double PBPhotoBrowser::toolbarHeight() const {
    const bool phone = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Phone;
    const bool sideways = InterfaceRotation::isLandscape(UIApplication::sharedApplication().statusBarOrientation());
    // Both conditions are needed: a tablet keeps 44 points when sideways, and so does a phone held
    // upright.
    return phone && sideways ? kLandscapePhoneToolbarHeight : kToolbarHeight;
}

void PBPhotoBrowser::layoutToolbar() {
    // May be called early: before the toolbar is built there is nothing to place, and before the
    // view is loaded there is no size to place it in.
    if (!toolbar_ || !isViewLoaded()) {
        return;
    }
    const CGSize size = view()->bounds().size;
    const double height = toolbarHeight();
    toolbar_->setFrame(CGRectMake(0, size.height - height, size.width, height));
    const double left = layoutOriginItems(height);
    double right = size.width;
    if (actionButton_) {
        // Five points from the right edge: in a view 320 wide the button starts at 320 - 44 - 5 =
        // 271, which is also where the room for the arrows ends. Without a share button that room
        // runs to the edge.
        actionButton_->setFrame(CGRectMake(size.width - kToolbarButtonWidth - 5, 0, kToolbarButtonWidth, height));
        right = actionButton_->frame().origin.x;
    }
    // With fewer than two photos the arrows are hidden and do not count as items, so a toolbar
    // holding nothing else leaves the view. It comes back at the next layout that finds two
    // photos.
    const bool arrows = previousButton_ && nextButton_ && numberOfPhotos() >= 2;
    if (previousButton_ && nextButton_) {
        previousButton_->setHidden(!arrows);
        nextButton_->setHidden(!arrows);
        layoutArrows(left, right, height);
    }
    const bool items = sendOriginView_ || downloadOriginImageView_ || arrows || actionButton_;
    // The superview tests let this run at every layout without adding or removing the toolbar
    // twice.
    if (items && !toolbar_->superview()) {
        view()->addSubview(toolbar_);
    } else if (!items && toolbar_->superview()) {
        toolbar_->removeFromSuperview();
    }
}

double PBPhotoBrowser::layoutOriginItems(double height) {
    // The result is 5 with no full-size item, 145 with one and 285 with both.
    double x = 5;
    if (sendOriginView_) {
        sendOriginView_->setFrame(CGRectMake(x, 0, kOriginItemWidth, height));
        sendOriginImageView_->setFrame(CGRectMake(0, (height - kOriginMarkSide) / 2, kOriginMarkSide, kOriginMarkSide));
        // The label starts at 23, the 18 points of the mark and a gap of 5, and is 140 - 18 - 5 =
        // 117 wide, so it ends at the item's right edge.
        sendOriginImageLable_->setFrame(CGRectMake(23, 0, kOriginItemWidth - kOriginMarkSide - 5, height));
        x += kOriginItemWidth;
    }
    if (downloadOriginImageView_) {
        // Placed even while hidden, keeping its width reserved, so the arrows do not jump when the
        // button shows for one photo and not for the next.
        downloadOriginImageView_->setFrame(CGRectMake(x, 0, kOriginItemWidth, height));
        downloadOriginImageLable_->setFrame(CGRectMake(0, 0, kOriginItemWidth, height / 2));
        downloadOriginImageFileSizeLable_->setFrame(CGRectMake(0, height / 2, kOriginItemWidth, height / 2));
        x += kOriginItemWidth;
    }
    return x;
}

// Equal spaces before, between and after the two arrows.
void PBPhotoBrowser::layoutArrows(double left, double right, double height) {
    // With left 5 and right 271 the free room is 266 - 88 = 178, giving spaces of 59: previous at
    // 64, next at 5 + 118 + 44 = 167. Rounding down keeps the spaces whole, and what is left over
    // falls after the next arrow. With too little room the space is 0 and the arrows stand side by
    // side from left.
    const double space = std::floor(std::max(0.0, right - left - 2 * kToolbarButtonWidth) / 3);
    previousButton_->setFrame(CGRectMake(left + space, 0, kToolbarButtonWidth, height));
    nextButton_->setFrame(CGRectMake(left + 2 * space + kToolbarButtonWidth, 0, kToolbarButtonWidth, height));
}

void PBPhotoBrowser::updateArrows() {
    if (previousButton_ && nextButton_) {
        setArrowEnabled(*previousButton_, currentPageIndex_ > 0);
        // Adding to the index instead of subtracting from the count keeps an empty browser right:
        // 0 - 1 would wrap round to a huge unsigned number and enable the arrow.
        setArrowEnabled(*nextButton_, currentPageIndex_ + 1 < numberOfPhotos());
    }
}

std::shared_ptr<UIView> PBPhotoBrowser::getOriginSendView() {
    auto container = std::make_shared<UIView>();
    container->setBackgroundColor(UIColor::clearColor());
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(this, &PBPhotoBrowser::sendOriginImageButtonPressed);
    container->addGestureRecognizer(std::move(tap));
    container->setUserInteractionEnabled(true);
    sendOriginImageView_ = std::make_shared<UIImageView>();
    sendOriginImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    container->addSubview(sendOriginImageView_);
    sendOriginImageLable_ =
        insertToolbarLabel(NSLocalizedString("GLOBAL_SEND_ORIGIN"), 13, UIColor::whiteColor(), *container);
    // Has to follow the creation of both the mark and the label, as it fills in the two of them.
    updateSendOriginImageView();
    return container;
}

std::shared_ptr<UIButton> PBPhotoBrowser::getDownloadOriginImageView() {
    auto button = std::make_shared<UIButton>();
    button->setBackgroundColor(UIColor::clearColor());
    button->addTarget(this, &PBPhotoBrowser::downloadOriginImageButtonPressed, UIControlEventTouchUpInside);
    downloadOriginImageLable_ =
        insertToolbarLabel(NSLocalizedString("GLOBAL_DOWNLOAD_ORIGIN"), 13, UIColor::whiteColor(), *button);
    downloadOriginImageFileSizeLable_ = insertToolbarLabel("", 11, UIColor::darkGrayColor(), *button);
    // Stays hidden until updateDownloadOriginImageView has asked the delegate about the current
    // photo; the empty size text is filled in there too.
    button->setHidden(true);
    return button;
}

// The send-full-size toggle.

std::string PBPhotoBrowser::sendOriginImageLabelText() {
    std::string text = NSLocalizedString("GLOBAL_SEND_ORIGIN");
    // The local strong pointer keeps the weakly held delegate alive through the call below.
    const auto answering = delegate();
    if (needSendOriginImage_ && answering) {
        text += answering->photoBrowserSendOriginFileSize(this);
    }
    return text;
}

void PBPhotoBrowser::updateSendOriginImageView() {
    // The mark and the label are made together, so this one test covers both.
    if (!sendOriginImageView_) {
        return;
    }
    sendOriginImageView_->setImage(UIImage::imageNamed(needSendOriginImage_ ? "btn_sel_select" : "btn_sel_default_no_mark"));
    sendOriginImageView_->setAccessibilityTraits(UIAccessibilityTraitsOfTick(needSendOriginImage_));
    sendOriginImageLable_->setTextColor(needSendOriginImage_ ? UIColor::whiteColor() : UIColor::darkGrayColor());
    sendOriginImageLable_->setText(sendOriginImageLabelText());
}

void PBPhotoBrowser::sendOriginImageButtonPressed() {
    if (displaySendOriginButtons_) {
        // The delegate is not told of the change; turning the toggle on only asks it for the size
        // text.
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
    // An empty text stands for a button that does not show.
    if (!answering || !showsDownloadOriginImageButton()) {
        return {};
    }
    return answering->photoBrowserDownloadOriginImageFilePhotoAtIndex(this, currentPageIndex_);
}

// Only ever for the photo on show: its neighbours' pages must not set it.
void PBPhotoBrowser::updateDownloadOriginImageView() {
    if (!downloadOriginImageView_) {
        return;
    }
    // Both the hiding and the text depend on currentPageIndex_, so this has to run again after
    // each change of page. Without a delegate the button is hidden and its text stays as it was.
    downloadOriginImageView_->setHidden(!showsDownloadOriginImageButton());
    if (const auto answering = delegate()) {
        downloadOriginImageFileSizeLable_->setText(
            NSLocalizedString("GLOBAL_DOWNLOAD_ORIGIN_SIZE") +
            answering->photoBrowserDownloadOriginImageFilePhotoAtIndex(this, currentPageIndex_));
    }
}

void PBPhotoBrowser::downloadOriginImageButtonPressed() {
    const auto told = delegate();
    // Asked again at the tap, because the button shows only what was true at its last update. The
    // download itself is left to the delegate.
    if (told && photoAtIndex(currentPageIndex_) && showsDownloadOriginImageButton()) {
        told->photoBrowserDownloadOriginImageURLPhotoAtIndex(this, currentPageIndex_);
    }
}

// Selection ticks: the delegate keeps the selection; the buttons mirror it.

bool PBPhotoBrowser::photoIsSelectedAtIndex(std::size_t index) {
    const auto answering = delegate();
    // With the option off a photo counts as not selected, and the delegate is not asked.
    return displaySelectionButtons_ && answering && answering->photoBrowserIsPhotoSelectedAtIndex(this, index);
}

void PBPhotoBrowser::setPhotoSelectedAtIndex(bool selected, std::size_t index) {
    if (const auto told = delegate(); told && displaySelectionButtons_) {
        told->photoBrowserPhotoAtIndexSelectedChanged(this, index, selected);
    }
    // Follows the call to the delegate, so that the size text it gives can already take the new
    // selection into account.
    updateSendOriginImageView();
}

std::shared_ptr<UIButton> PBPhotoBrowser::makeSelectionButton(std::size_t index) {
    const auto off = UIImage::imageNamed("PBPhotoBrowser.bundle/images/ImageSelectedOff.png");
    // Takes its size from the off picture; layoutSelectionButton later moves the button but keeps
    // this size.
    auto button = std::make_shared<UIButton>(CGRect{{}, off->size()});
    button->setImage(off, UIControlStateNormal);
    button->setImage(UIImage::imageNamed("PBPhotoBrowser.bundle/images/ImageSelectedOn.png"), UIControlStateSelected);
    // The index serves only for this first state and is not kept in the button, which is why a tap
    // has to look for the button's page.
    button->setSelected(photoIsSelectedAtIndex(index));
    button->setAccessibilityTraits(UIAccessibilityTraitToggleButton);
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
        // With a bar at y 20 and 44 high, the tick's top is 20 + 20 + 44 = 84; with the bar hidden
        // it is 20.
        top += bar.origin.y + bar.size.height;
    }
    const CGRect pageFrame = page.frame();
    const CGSize size = button->frame().size;
    // The page's own x is added, so the tick sits in the coordinates the page is placed in: for a
    // page at 340, 320 wide, and a tick 30 wide, x is 340 + 320 - 20 - 30 = 610.
    button->setFrame(CGRectMake(pageFrame.origin.x + pageFrame.size.width - kSelectionButtonInset - size.width, top,
                                size.width, size.height));
}

void PBPhotoBrowser::selectedButtonTapped(UIButton* button) {
    // Flipped before the report, so isSelected() below already gives the new state.
    button->setSelected(!button->isSelected());
    for (auto& [index, page] : pages_) {
        if (page->selectedButton() == button) {
            // A page that stands for no photo has nothing to report, and its kNoIndex must not
            // reach the delegate as a photo number.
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
            // Overwrites the tick with the delegate's answer, so a selection changed elsewhere
            // shows on the pages held now.
            button->setSelected(photoIsSelectedAtIndex(page->index()));
        }
    }
}

// The share button works only on a photo on show.
void PBPhotoBrowser::updateActionButton() {
    if (actionButton_) {
        // Reads the slot directly, after checking that it is filled, since slots can be empty. A
        // missing photo, or one without its picture yet, disables the button.
        const std::shared_ptr<PBPhoto> photo = holdsPhotoAtIndex(currentPageIndex_) ? photos_[currentPageIndex_] : nullptr;
        actionButton_->setEnabled(photo && photo->underlyingImage());
    }
}

}  // namespace quelto
