/*
 * Supplies the section count, the item counts and, for items coming into view, the cells.
 */
#pragma once
// What a collection view asks for its items.

#include <cstddef>
#include <memory>

#include "ui/NSIndexPath.h"

namespace quelto {

class UICollectionView;
class UICollectionViewCell;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;

    virtual std::size_t numberOfSectionsInCollectionView(UICollectionView* /*collectionView*/) { return 1; }
    // Asked by both reloadData and the layout's prepareLayout, so the answer must stay the same
    // throughout a reload.
    virtual std::size_t collectionViewNumberOfItemsInSection(UICollectionView* collectionView, std::size_t section) = 0;
    // A null result leaves the item without a cell.
    virtual std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                                       NSIndexPath indexPath) = 0;
};

}  // namespace quelto
