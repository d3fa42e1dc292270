#pragma once
// A grid of items in sections, placed by a flow layout. reloadData lays every item out; then
// only the items within the visible part ask for their cells. Cells come from the classes
// registered by reuse identifier: dequeueReusableCellWithReuseIdentifier hands out one that
// scrolled away or makes a new one, and asking for an identifier never registered is a
// programming error (std::logic_error).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/NSIndexPath.h"
#include "ui/ReusePool.h"
#include "ui/UICollectionViewCell.h"
#include "ui/UICollectionViewFlowLayout.h"
#include "ui/UIScrollView.h"
#include "ui/VisibleCells.h"

namespace quelto {

class UICollectionViewDataSource;
class UICollectionViewDelegateFlowLayout;

class UICollectionView : public UIScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>(CGRect frame, const std::string& identifier)>;

    UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewFlowLayout> layout);

    UICollectionViewFlowLayout* collectionViewLayout() const { return layout_.get(); }
    UICollectionViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UICollectionViewDataSource* dataSource) { dataSource_ = dataSource; }
    UICollectionViewDelegateFlowLayout* collectionDelegate() const { return delegate_; }
    // The delegate hears the collection view's and the scroll view's calls.
    void setDelegate(UICollectionViewDelegateFlowLayout* delegate);

    void registerClass(CellFactory factory, const std::string& identifier);
    template <class Cell>
    void registerClass(const std::string& identifier) {
        registerClass([](CGRect frame, const std::string& id) { return std::make_shared<Cell>(frame, id); }, identifier);
    }
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                NSIndexPath indexPath);

    void reloadData();
    std::size_t numberOfSections() const;
    std::size_t numberOfItemsInSection(std::size_t section) const;
    // The cell of an item on show, or none.
    UICollectionViewCell* cellForItemAtIndexPath(NSIndexPath indexPath) const;
    std::vector<UICollectionViewCell*> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleItems() const;
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell* cell) const;

    void selectItemAtIndexPath(NSIndexPath indexPath);
    void deselectItemAtIndexPath(NSIndexPath indexPath);
    std::vector<NSIndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
    // A finger's tap on an item: selects it and tells the delegate.
    bool tapItemAtIndexPath(NSIndexPath indexPath);

    void setFrame(CGRect frame) override;

protected:
    void contentOffsetDidChange() override { layoutVisibleItems(); }

private:
    void layoutVisibleItems();
    void enqueue(std::shared_ptr<UICollectionViewCell> cell);
    void setItemSelected(NSIndexPath indexPath, bool selected);

    std::shared_ptr<UICollectionViewFlowLayout> layout_;
    UICollectionViewDataSource* dataSource_ = nullptr;
    UICollectionViewDelegateFlowLayout* delegate_ = nullptr;
    std::vector<std::size_t> itemCounts_;
    std::map<std::string, CellFactory> factories_;
    VisibleCells<UICollectionViewCell> visible_;
    ReusePool<UICollectionViewCell> reusable_;
    std::set<NSIndexPath> selected_;
};

}  // namespace quelto
