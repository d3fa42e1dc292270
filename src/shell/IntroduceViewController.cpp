/*
 * Builds a sideways pager of full-screen picture pages with a row of dots over it. Loading the
 * view runs setupUI(), which makes the scroll view and the dots and then calls
 * configureIntroduceItem() to fill the pages; the dots must exist first, because the last page's
 * button is placed from their frame. Scrolling comes back through the delegate call and moves the
 * dots, and the button stores in GlobalData that the pages are done with.
 */
#include "shell/IntroduceViewController.h"

#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UIScreen.h"

namespace quelto {

namespace {

constexpr double kDotsHeight = 30;
constexpr double kCurrentDotSide = 12;
constexpr double kDotSide = 8;
constexpr double kButtonWidth = 160;
constexpr double kButtonHeight = 42;

// Pages count from 0, so the picture names end in 0 to kPageCount - 1.
std::shared_ptr<UIImage> picture(const char* name, int page) {
    return UIImage::imageNamed(std::string(name) + std::to_string(page));
}

}  // namespace

// Phones 667 or more high get the first row and those from 568 the second; shorter phones and
// every other kind of device share the last. The braces fill Metrics by position, so reordering
// its fields would shift the values without an error.
IntroduceViewController::Metrics IntroduceViewController::metrics() {
    const double height = UIScreen::mainScreen().bounds().size.height;
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Phone) {
        if (height >= 667) {
            return {46, 80, 80, 60, 240, 70};
        }
        if (height >= 568) {
            return {26, 60, 80, 40, 240, 70};
        }
    }
    return {26, 60, 60, 40, 200, 55};
}

void IntroduceViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Shown without a bar: the title is for the screen reader.
    setTitle(NSLocalizedString("GLOBAL_APP_NAME"));
    view()->setBackgroundColor(UIColor::whiteColor());
    automaticallyAdjustsScrollViewInsets = false;
    setupUI();
}

void IntroduceViewController::setupUI() {
    const CGSize size = view()->bounds().size;
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, size.width, size.height));
    scrollView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->setPagingEnabled(true);
    scrollView_->setDelegate(this);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    view()->addSubview(scrollView_);

    pageController_ = std::make_shared<UIPageControl>(
        CGRectMake(0, size.height - kDotsHeight - metrics().dotsMargin, size.width, kDotsHeight));
    // Taps on the dots do nothing; they only follow the scroll view.
    pageController_->setUserInteractionEnabled(false);
    pageController_->setNumberOfPages(kPageCount);
    pageController_->setBackgroundColor(UIColor::clearColor());
    pageController_->setCurrentPageImage(
        QVUtils::resizeImage(UIImage::imageNamed("introduce_page_on"), CGSizeMake(kCurrentDotSide, kCurrentDotSide)));
    pageController_->setPageImage(
        QVUtils::resizeImage(UIImage::imageNamed("introduce_page_normal"), CGSizeMake(kDotSide, kDotSide)));
    view()->addSubview(pageController_);

    configureIntroduceItem();
}

// Page i starts at i times the width. With the first row of metrics() the title spans 80 to 160
// and the detail picture, after a gap of 60, 220 to 460.
void IntroduceViewController::configureIntroduceItem() {
    const CGSize size = scrollView_->bounds().size;
    const Metrics sizes = metrics();
    for (int i = 0; i < kPageCount; ++i) {
        auto page = QVUtils::insertView(CGRectMake(i * size.width, 0, size.width, size.height), scrollView_.get());
        QVUtils::insertImgView(CGRectMake(20, sizes.titleTop, size.width - 40, sizes.titleHeight),
                               picture("introduce_title_", i), page.get())
            ->setContentMode(UIViewContentMode::ScaleAspectFit);
        QVUtils::insertImgView(CGRectMake(25, sizes.titleTop + sizes.titleHeight + sizes.gap, size.width - 50,
                                          sizes.detailHeight),
                               picture("introduce_detail_", i), page.get())
            ->setContentMode(UIViewContentMode::ScaleAspectFit);
        if (i == kPageCount - 1) {
            // On a view 667 high with the first row of metrics() the dots start at 667 - 30 - 46 =
            // 591, so the button starts at 521 and ends at 563, 28 above them.
            const double y = pageController_->frame().origin.y - sizes.buttonAboveDots;
            signUpButton_ = QVUtils::insertBgImgBtn(
                CGRectMake((size.width - kButtonWidth) / 2, y, kButtonWidth, kButtonHeight), nullptr, page.get());
            signUpButton_->setBackgroundImage(QVUtils::createImageFromColor(UIColor::fromRGB(46, 183, 144)),
                                              UIControlStateNormal);
            signUpButton_->setBackgroundImage(QVUtils::createImageFromColor(UIColor::fromRGB(229, 255, 248)),
                                              UIControlStateHighlighted);
            signUpButton_->layer().cornerRadius = 5;
            // The corner radius alone does not clip images, so without the mask the coloured
            // backgrounds would keep square corners.
            signUpButton_->layer().masksToBounds = true;
            signUpButton_->setUniqueText(NSLocalizedString("SETTING_SIGN_UP_NOW"));
            signUpButton_->addTarget(this, &IntroduceViewController::signupButton, UIControlEventTouchUpInside);
        }
    }
    // As wide as all the pages, which is what lets the view scroll; as high as one, so there is
    // nothing to scroll vertically.
    scrollView_->setContentSize(CGSizeMake(size.width * kPageCount, size.height));
}

void IntroduceViewController::signupButton() {
    GlobalData& global = GlobalData::sharedInstance();
    // Cleared before the save, so that the stored state already has the flag off.
    global.setNeedShowIntroducePage(false);
    global.saveCurrentUserInformation();
    dismissViewControllerAnimated(false);
}

void IntroduceViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    const double width = view()->bounds().size.width;
    if (width > 0) {
        // The cast drops the fraction: with a width of 375, an offset of 374 is still page 0 and
        // 375 is page 1. A pull past the left edge, such as -50, also gives 0. The width test
        // keeps an unsized view from dividing by zero.
        pageController_->setCurrentPage(static_cast<int>(scrollView->contentOffset().x / width));
    }
}

}  // namespace quelto
