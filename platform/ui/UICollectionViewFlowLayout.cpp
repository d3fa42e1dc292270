/*
 * Computes a frame for every item ahead of time, so that later lookups only read stored
 * rectangles. prepareLayout gathers each section's sizes and spacings, then layOutSection breaks
 * them into lines and returns the bottom edge, which becomes the next section's top. The frames
 * stay as they are until prepareLayout runs again.
 */
#include "ui/UICollectionViewFlowLayout.h"

#include <algorithm>

#include "ui/UICollectionView.h"
#include "ui/UICollectionViewDataSource.h"
#include "ui/UICollectionViewDelegateFlowLayout.h"

namespace quelto {

void UICollectionViewFlowLayout::prepareLayout(UICollectionView* collectionView) {
    frames_.clear();
    UICollectionViewDataSource* source = collectionView->dataSource();
    UICollectionViewDelegateFlowLayout* delegate = collectionView->collectionDelegate();
    const double width = collectionView->frame().size.width;
    double y = 0;
    const std::size_t sections = source ? source->numberOfSectionsInCollectionView(collectionView) : 0;
    for (std::size_t s = 0; s < sections; ++s) {
        Spacing spacing{sectionInset, minimumLineSpacing, minimumInteritemSpacing};
        // Starts with itemSize throughout, which stands when there is no delegate.
        std::vector<CGSize> sizes(source->collectionViewNumberOfItemsInSection(collectionView, s), itemSize);
        if (delegate) {
            spacing.inset = delegate->collectionViewLayoutInsetForSectionAtIndex(collectionView, this, s).value_or(spacing.inset);
            spacing.line = delegate->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(collectionView, this, s)
                               .value_or(spacing.line);
            spacing.interitem =
                delegate->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(collectionView, this, s)
                    .value_or(spacing.interitem);
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                sizes[i] = delegate->collectionViewLayoutSizeForItemAtIndexPath(collectionView, this, NSIndexPath{s, i})
                               .value_or(itemSize);
            }
        }
        // Added for an empty section too, since frames_ is indexed by section number.
        frames_.emplace_back();
        y = layOutSection(sizes, spacing, width, y, frames_.back());
    }
    contentSize_ = CGSizeMake(width, y);
}

double UICollectionViewFlowLayout::layOutSection(const std::vector<CGSize>& sizes, const Spacing& spacing, double width,
                                                 double top, std::vector<CGRect>& frames) const {
    const double left = spacing.inset.left;
    const double available = width - spacing.inset.left - spacing.inset.right;
    // A section without items skips the loop and still takes up its top and bottom insets.
    double y = top + spacing.inset.top;
    std::size_t first = 0;
    while (first < sizes.size()) {
        // The line takes items while they fit; it always takes at least one.
        std::size_t end = first + 1;
        double used = sizes[first].width;
        while (end < sizes.size() && used + spacing.interitem + sizes[end].width <= available) {
            used += spacing.interitem + sizes[end].width;
            ++end;
        }
        const std::size_t count = end - first;
        // True for each line but the section's last, which keeps the minimum gap and stays at the
        // left.
        const bool full = end < sizes.size();
        double gap = spacing.interitem;
        double x = left;
        if (full && count > 1) {
            // Shares the leftover width among the gaps. With 320 available, items 50 wide and a
            // spacing of 10, five fit and use 290; the gap grows by 30 / 4 to 17.5, and the fifth
            // item runs from 270 to 320.
            gap += (available - used) / static_cast<double>(count - 1);
        } else if (full) {
            // A lone item has no gap to widen, so it is centred: 200 wide in 320 starts 60 from
            // the left inset. One wider than the line sticks out equally on both sides.
            x += (available - used) / 2;
        }
        double lineHeight = 0;
        for (std::size_t i = first; i < end; ++i) {
            lineHeight = std::max(lineHeight, sizes[i].height);
        }
        for (std::size_t i = first; i < end; ++i) {
            frames.push_back(CGRectMake(x, y + (lineHeight - sizes[i].height) / 2, sizes[i].width, sizes[i].height));
            x += sizes[i].width + gap;
        }
        // Line spacing goes only between lines, so none is added before the bottom inset.
        y += lineHeight + (full ? spacing.line : 0);
        first = end;
    }
    return y + spacing.inset.bottom;
}

CGRect UICollectionViewFlowLayout::frameForItemAtIndexPath(NSIndexPath indexPath) const {
    if (indexPath.section >= frames_.size() || indexPath.item() >= frames_[indexPath.section].size()) {
        return CGRectZero;
    }
    return frames_[indexPath.section][indexPath.item()];
}

// Tests every frame, so the cost grows with the total number of items; results come in section
// order, then item order.
std::vector<NSIndexPath> UICollectionViewFlowLayout::indexPathsForItemsInRect(const CGRect& rect) const {
    std::vector<NSIndexPath> found;
    for (std::size_t s = 0; s < frames_.size(); ++s) {
        for (std::size_t i = 0; i < frames_[s].size(); ++i) {
            if (CGRectIntersectsRect(frames_[s][i], rect)) {
                found.push_back(NSIndexPath{s, i});
            }
        }
    }
    return found;
}

}  // namespace quelto
