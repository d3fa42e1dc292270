/*
 * Keeps cells only for the items that meet the visible bounds. A reload caches the item counts,
 * has the layout compute the frames and fills the visible area; a later change of the content
 * offset repeats just that last step. Cells that leave pass through enqueue into the reuse pool,
 * from which the data source can draw them again by identifier. Selection is stored by index path,
 * apart from the cells, so it outlasts a cell that scrolls away.
 */
#include "ui/UICollectionView.h"

#include <stdexcept>

#include "ui/UICollectionViewDataSource.h"
#include "ui/UICollectionViewDelegateFlowLayout.h"

namespace quelto {

UICollectionView::UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewFlowLayout> layout)
    : UIScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>()) {}

void UICollectionView::setDelegate(UICollectionViewDelegateFlowLayout* delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

void UICollectionView::registerClass(CellFactory factory, const std::string& identifier) {
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, NSIndexPath indexPath) {
    // Looked up before the pool, so an unregistered identifier throws whatever the pool holds.
    const auto factory = factories_.find(identifier);
    if (factory == factories_.end()) {
        throw std::logic_error("UICollectionView: no cell class registered for \"" + identifier + "\"");
    }
    if (std::shared_ptr<UICollectionViewCell> cell = reusable_.take(identifier)) {
        return cell;
    }
    return factory->second(layout_->frameForItemAtIndexPath(indexPath), identifier);
}

void UICollectionView::reloadData() {
    for (auto& [indexPath, cell] : std::exchange(visible_, {})) {
        enqueue(std::move(cell));
    }
    selected_.clear();
    itemCounts_.clear();
    const std::size_t sections = dataSource_ ? dataSource_->numberOfSectionsInCollectionView(this) : 0;
    for (std::size_t s = 0; s < sections; ++s) {
        itemCounts_.push_back(dataSource_->collectionViewNumberOfItemsInSection(this, s));
    }
    // Must come before the next two steps: the content size and the visible items are both read
    // from the frames computed here.
    layout_->prepareLayout(this);
    setContentSize(layout_->collectionViewContentSize());
    layoutVisibleItems();
    didReloadContent();
}

std::size_t UICollectionView::numberOfSections() const { return itemCounts_.size(); }

std::size_t UICollectionView::numberOfItemsInSection(std::size_t section) const {
    return section < itemCounts_.size() ? itemCounts_[section] : 0;
}

void UICollectionView::setFrame(CGRect frame) {
    const bool resized = frame.size != UIScrollView::frame().size;
    UIScrollView::setFrame(frame);
    // Line breaks depend on the width, so a new size lays everything out again, which also clears
    // the selection; a mere move keeps cells and selection.
    if (resized && !itemCounts_.empty()) {
        reloadData();
    }
}

void UICollectionView::enqueue(std::shared_ptr<UICollectionViewCell> cell) {
    cell->setSelected(false);
    reusable_.put(std::move(cell));
}

void UICollectionView::layoutVisibleItems() {
    const CGRect visible = bounds();
    // Departing cells are pooled before new ones are requested, so the same pass can reuse them.
    visible_.dropOutside(
        visible, [this](NSIndexPath indexPath) { return layout_->frameForItemAtIndexPath(indexPath); },
        [this](std::shared_ptr<UICollectionViewCell> cell) { enqueue(std::move(cell)); });
    if (!dataSource_) {
        return;
    }
    for (const NSIndexPath& indexPath : layout_->indexPathsForItemsInRect(visible)) {
        if (visible_.count(indexPath) > 0) {
            continue;
        }
        std::shared_ptr<UICollectionViewCell> cell = dataSource_->collectionViewCellForItemAtIndexPath(this, indexPath);
        // An item left without a cell stays out of visible_ and is asked for again on the next
        // pass.
        if (!cell) {
            continue;
        }
        // A reused cell still carries the frame of its earlier item, and enqueue cleared its
        // selected flag, so both are set here.
        cell->setFrame(layout_->frameForItemAtIndexPath(indexPath));
        cell->setSelected(selected_.count(indexPath) > 0);
        addSubview(cell);
        visible_[indexPath] = std::move(cell);
    }
}

UICollectionViewCell* UICollectionView::cellForItemAtIndexPath(NSIndexPath indexPath) const {
    return visible_.cellAt(indexPath);
}

std::vector<UICollectionViewCell*> UICollectionView::visibleCells() const {
    return visible_.cells();
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() const {
    return visible_.indexPaths();
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell* cell) const {
    return visible_.indexPathOf(cell);
}

void UICollectionView::setItemSelected(NSIndexPath indexPath, bool selected) {
    if (selected) {
        selected_.insert(indexPath);
    } else {
        selected_.erase(indexPath);
    }
    if (UICollectionViewCell* cell = cellForItemAtIndexPath(indexPath)) {
        cell->setSelected(selected);
    }
}

void UICollectionView::selectItemAtIndexPath(NSIndexPath indexPath) {
    // One item at a time, as the platform's default.
    for (const NSIndexPath& other : std::set<NSIndexPath>(selected_)) {
        // The loop runs over a copy because this call erases from selected_, which would
        // invalidate an iterator into the set itself.
        setItemSelected(other, false);
    }
    setItemSelected(indexPath, true);
}

void UICollectionView::deselectItemAtIndexPath(NSIndexPath indexPath) { setItemSelected(indexPath, false); }

bool UICollectionView::tapItemAtIndexPath(NSIndexPath indexPath) {
    // The counts are those of the last reload, so before the first one every tap returns false.
    if (!isUserInteractionEnabled() || indexPath.section >= itemCounts_.size() ||
        indexPath.item() >= itemCounts_[indexPath.section]) {
        return false;
    }
    selectItemAtIndexPath(indexPath);
    // Told once the selection has changed, and also when the item was already selected.
    if (delegate_) {
        delegate_->collectionViewDidSelectItemAtIndexPath(this, indexPath);
    }
    return true;
}

}  // namespace quelto
