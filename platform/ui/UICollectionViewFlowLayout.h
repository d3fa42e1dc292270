#pragma once
// Lays a collection view's items out in lines from top to bottom: each section starts below
// the one above, inside its insets; items fill a line from the left, at least the interitem
// spacing apart, and a full line spreads its items over the whole width. Lines are at least
// the line spacing apart and each is as high as its highest item, which the others are
// centred on. Sizes, insets and spacings come from the delegate where it answers.

#include <cstddef>
#include <vector>

#include "ui/CGGeometry.h"
#include "ui/NSIndexPath.h"

namespace quelto {

class UICollectionView;

class UICollectionViewFlowLayout {
public:
    CGSize itemSize = CGSizeMake(50, 50);
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;

    // Asks the collection view's data source and delegate for the items and their sizes.
    void prepareLayout(UICollectionView* collectionView);
    CGSize collectionViewContentSize() const { return contentSize_; }
    // The frame of an item laid out by the last prepareLayout; zero when there is none.
    CGRect frameForItemAtIndexPath(NSIndexPath indexPath) const;
    std::vector<NSIndexPath> indexPathsForItemsInRect(const CGRect& rect) const;

private:
    struct Spacing {
        UIEdgeInsets inset;
        double line = 0;
        double interitem = 0;
    };
    // Places one section's items of `sizes` from `top`; returns the section's bottom.
    double layOutSection(const std::vector<CGSize>& sizes, const Spacing& spacing, double width, double top,
                         std::vector<CGRect>& frames) const;

    std::vector<std::vector<CGRect>> frames_;
    CGSize contentSize_;
};

}  // namespace quelto
