#pragma once
// What a collection view tells its delegate, and what a flow layout asks it. An absent answer
// means the layout's own value.

#include <cstddef>
#include <optional>

#include "ui/CGGeometry.h"
#include "ui/NSIndexPath.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class UICollectionView;
class UICollectionViewFlowLayout;

class UICollectionViewDelegateFlowLayout : public UIScrollViewDelegate {
public:
    virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView* /*collectionView*/, NSIndexPath /*indexPath*/) {}

    virtual std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* /*collectionView*/,
                                                                             UICollectionViewFlowLayout* /*layout*/,
                                                                             NSIndexPath /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(UICollectionView* /*collectionView*/,
                                                                                   UICollectionViewFlowLayout* /*layout*/,
                                                                                   std::size_t /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
        UICollectionView* /*collectionView*/, UICollectionViewFlowLayout* /*layout*/, std::size_t /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
        UICollectionView* /*collectionView*/, UICollectionViewFlowLayout* /*layout*/, std::size_t /*section*/) {
        return std::nullopt;
    }
};

}  // namespace quelto
