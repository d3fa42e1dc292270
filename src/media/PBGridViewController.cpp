/*
 * Lays out and feeds the thumbnail grid, taking photos, selection and current index from the
 * browser. The layout callbacks all derive from currentMetrics, which they ask afresh on each
 * call, so a change of orientation shows in the next layout. viewDidLoad has to run before
 * performLayout, which uses the collection view without checking for it. Filling a cell also asks
 * the browser for the picture, and cancelVisibleLoads stops downloads for the cells on screen.
 */
#include "media/PBGridViewController.h"

#include <algorithm>
#include <cmath>

#include "media/PBGridCell.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "services/UIApplication.h"
#include "ui/UICollectionView.h"
#include "ui/UICollectionViewFlowLayout.h"
#include "ui/UIDevice.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"

namespace quelto {

namespace {

constexpr double kSmallPhoneHeight = 480;

}  // namespace

// Columns, margin and gutter in that order. The height is matched exactly and must be the screen's
// longer side, whichever way the device is held; tablets ignore it.
PBGridViewController::Metrics PBGridViewController::metrics(bool tablet, double screenHeight, bool landscape) {
    if (tablet) {
        return landscape ? Metrics{8, 1, 2} : Metrics{6, 1, 2};
    }
    if (screenHeight == kSmallPhoneHeight) {
        return landscape ? Metrics{4, 1, 2} : Metrics{3, 0, 1};
    }
    return landscape ? Metrics{5, 0, 2} : Metrics{3, 0, 1};
}

// Computed in 32-bit floats, as the layout does.
double PBGridViewController::itemSide(double width, const Metrics& metrics) {
    // Takes the gaps between columns and both outer margins off the width, then shares out the
    // rest. For 375 with 3 columns, margin 0 and gutter 1 that is (375 - 2) / 3 = 124.33.
    const auto side = (static_cast<float>(width) - static_cast<float>(metrics.gutter) * static_cast<float>(metrics.columns - 1) -
                       2 * static_cast<float>(metrics.margin)) /
                      static_cast<float>(metrics.columns);
    // Rounding down keeps a row from outgrowing the width: 3 thumbnails of 124 and 2 gaps of 1
    // take 374 of 375, while 125 would need 377 and push the last one to the next row.
    return std::floor(side);
}

PBGridViewController::Metrics PBGridViewController::currentMetrics() const {
    const UIInterfaceOrientation orientation = UIApplication::sharedApplication().statusBarOrientation();
    // Any orientation other than the two landscape ones counts as portrait.
    const bool landscape =
        orientation == UIInterfaceOrientation::LandscapeLeft || orientation == UIInterfaceOrientation::LandscapeRight;
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    // The longer side stays the same whether or not the bounds turn with the device, as metrics
    // needs for its height test.
    return metrics(UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad,
                   std::max(screen.width, screen.height), landscape);
}

void PBGridViewController::viewDidLoad() {
    collectionView_ = std::make_shared<UICollectionView>(view()->bounds(), std::make_shared<UICollectionViewFlowLayout>());
    // The same identifier is used to dequeue cells, and the cast to PBGridCell there relies on
    // this class being registered for it.
    collectionView_->registerClass<PBGridCell>(kCellIdentifier);
    collectionView_->setBackgroundColor(UIColor::blackColor());
    collectionView_->setDataSource(this);
    collectionView_->setDelegate(this);
    view()->setBackgroundColor(UIColor::blackColor());
    view()->addSubview(collectionView_);
}

void PBGridViewController::performLayout() {
    // The first row starts one gutter below the navigation bar: with a gutter of 1 and a bar at y
    // = 20 that is 44 high, the inset is 65.
    double top = currentMetrics().gutter;
    if (UINavigationController* navigation = browser_ ? browser_->navigationController() : nullptr) {
        const CGRect bar = navigation->navigationBar().frame();
        top += bar.origin.y + bar.size.height;
    }
    collectionView_->setFrame(view()->bounds());
    collectionView_->setContentInset(UIEdgeInsets{top, 0, 0, 0});
    collectionView_->reloadData();
    // Only y is compared, since kNoContentOffset marks "nothing saved" by the largest double
    // there. The restored position comes before the scroll below, which may still correct it to
    // show the current photo.
    if (initialContentOffset_.y != kNoContentOffset.y) {
        collectionView_->setContentOffset(initialContentOffset_);
    }
    scrollCurrentPhotoIntoView();
}

// The least scroll that shows the current photo's thumbnail whole.
void PBGridViewController::scrollCurrentPhotoIntoView() {
    // Without photos there is no item whose frame could be asked for.
    if (!browser_ || browser_->numberOfPhotos() == 0) {
        return;
    }
    const CGRect item = collectionView_->collectionViewLayout()->frameForItemAtIndexPath(
        NSIndexPath::indexPathForItem(browser_->currentIndex(), 0));
    // The top inset lies under the navigation bar, so the visible part starts that much below the
    // content offset.
    const double visibleTop = collectionView_->contentOffset().y + collectionView_->contentInset().top;
    const double visibleBottom = collectionView_->contentOffset().y + collectionView_->bounds().size.height;
    CGPoint offset = collectionView_->contentOffset();
    if (item.origin.y < visibleTop) {
        // With an inset of 65, an item at y = 0 gives an offset of -65, which puts it just below
        // the bar.
        offset.y = item.origin.y - collectionView_->contentInset().top;
    } else if (item.origin.y + item.size.height > visibleBottom) {
        // An item at y = 535, 106 high, ends at 641; in a view 568 high the offset becomes 73, and
        // its lower edge meets the bottom.
        offset.y = item.origin.y + item.size.height - collectionView_->bounds().size.height;
    }
    collectionView_->setContentOffset(offset);
}

void PBGridViewController::cancelVisibleLoads() {
    // The collection view doesn't exist until viewDidLoad, and the grid may be dismissed before
    // that.
    if (!collectionView_) {
        return;
    }
    for (UICollectionViewCell* cell : collectionView_->visibleCells()) {
        if (auto* thumbnail = dynamic_cast<PBGridCell*>(cell); thumbnail && thumbnail->photo()) {
            thumbnail->photo()->cancelAnyLoading();
        }
    }
}

std::size_t PBGridViewController::collectionViewNumberOfItemsInSection(UICollectionView* /*collectionView*/,
                                                                       std::size_t /*section*/) {
    return browser_ ? browser_->numberOfPhotos() : 0;
}

std::shared_ptr<UICollectionViewCell> PBGridViewController::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<PBGridCell>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    if (!cell || !browser_) {
        return cell;
    }
    const std::size_t index = indexPath.item();
    std::shared_ptr<PBPhoto> photo = browser_->thumbPhotoAtIndex(index);
    // The photo goes first, as it decides between ring and error picture. The selection mode must
    // be set before displayImage, which reads it to show or hide the check button.
    cell->setPhoto(photo);
    cell->setGridController(this);
    cell->setSelectionMode(selectionMode_);
    cell->setIsSelected(browser_->photoIsSelectedAtIndex(index));
    cell->setIndex(index);
    // A thumbnail not loaded yet starts loading here; its end shows it.
    if (browser_->imageForPhoto(photo)) {
        cell->displayImage();
    }
    return cell;
}

void PBGridViewController::collectionViewDidSelectItemAtIndexPath(UICollectionView* /*collectionView*/,
                                                                  NSIndexPath indexPath) {
    if (browser_) {
        // The tapped photo becomes current before the grid is left. The browser owns the grid, so
        // nothing here touches a member after hideGrid.
        browser_->setCurrentPhotoIndex(indexPath.item());
        browser_->hideGrid();
    }
}

std::optional<CGSize> PBGridViewController::collectionViewLayoutSizeForItemAtIndexPath(
    UICollectionView* collectionView, UICollectionViewFlowLayout* /*layout*/, NSIndexPath /*indexPath*/) {
    // Uses the collection view's own width, so the columns fit the space it really has.
    const double side = itemSide(collectionView->bounds().size.width, currentMetrics());
    return CGSizeMake(side, side);
}

std::optional<UIEdgeInsets> PBGridViewController::collectionViewLayoutInsetForSectionAtIndex(
    UICollectionView* /*collectionView*/, UICollectionViewFlowLayout* /*layout*/, std::size_t /*section*/) {
    // The left and right margins are the two that itemSide takes off the width; the two must agree
    // or the last column won't fit.
    const double margin = currentMetrics().margin;
    return UIEdgeInsets{margin, margin, margin, margin};
}

std::optional<double> PBGridViewController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    UICollectionView* /*collectionView*/, UICollectionViewFlowLayout* /*layout*/, std::size_t /*section*/) {
    // Rows are spaced by the same gutter as columns, which keeps the grid even in both directions.
    return currentMetrics().gutter;
}

std::optional<double> PBGridViewController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    UICollectionView* /*collectionView*/, UICollectionViewFlowLayout* /*layout*/, std::size_t /*section*/) {
    return currentMetrics().gutter;
}

}  // namespace quelto
