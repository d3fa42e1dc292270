#pragma once
// The image browser's thumbnail grid: square thumbnails of all its photos, laid out by the
// device's columns, margins and gutters for the present orientation. A tap on a thumbnail
// makes its photo current and leaves the grid; in selection mode each thumbnail carries a
// small check button that changes the selection through the browser. The browser owns the
// grid while it shows; the grid and its cells reach the browser through a plain pointer.
// Main thread only.

#include <cstddef>
#include <limits>
#include <memory>

#include "ui/UICollectionViewDataSource.h"
#include "ui/UICollectionViewDelegateFlowLayout.h"
#include "ui/UIViewController.h"

namespace quelto {

class PBPhotoBrowser;
class UICollectionView;

class PBGridViewController : public UIViewController,
                             public UICollectionViewDataSource,
                             public UICollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kCellIdentifier = "GridCell";
    static constexpr CGPoint kNoContentOffset{0, std::numeric_limits<double>::max()};

    struct Metrics {
        double columns;
        double margin;
        double gutter;
    };
    // The columns, margin and gutter for the device and orientation.
    static Metrics metrics(bool tablet, double screenHeight, bool landscape);
    // A thumbnail's side in a grid `width` wide.
    static double itemSide(double width, const Metrics& metrics);

    PBGridViewController() = default;

    PBPhotoBrowser* browser() const { return browser_; }
    void setBrowser(PBPhotoBrowser* browser) { browser_ = browser; }
    bool selectionMode() const { return selectionMode_; }
    void setSelectionMode(bool selection) { selectionMode_ = selection; }
    CGPoint initialContentOffset() const { return initialContentOffset_; }
    void setInitialContentOffset(CGPoint offset) { initialContentOffset_ = offset; }

    Metrics currentMetrics() const;
    UICollectionView* collectionView() const { return collectionView_.get(); }
    // Lays the grid out, restores its scroll position and keeps the current photo in view.
    void performLayout();

    void viewDidLoad() override;
    // The thumbnails still loading stop when the grid goes.
    void cancelVisibleLoads();

    std::size_t collectionViewNumberOfItemsInSection(UICollectionView* collectionView, std::size_t section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                               NSIndexPath indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, NSIndexPath indexPath) override;
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* collectionView,
                                                                     UICollectionViewFlowLayout* layout,
                                                                     NSIndexPath indexPath) override;
    std::optional<UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(UICollectionView* collectionView,
                                                                           UICollectionViewFlowLayout* layout,
                                                                           std::size_t section) override;
    std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView* collectionView,
                                                                                  UICollectionViewFlowLayout* layout,
                                                                                  std::size_t section) override;
    std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
        UICollectionView* collectionView, UICollectionViewFlowLayout* layout, std::size_t section) override;

private:
    void scrollCurrentPhotoIntoView();

    PBPhotoBrowser* browser_ = nullptr;
    bool selectionMode_ = false;
    CGPoint initialContentOffset_ = kNoContentOffset;
    std::shared_ptr<UICollectionView> collectionView_;
};

}  // namespace quelto
