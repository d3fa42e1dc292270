/*
 * Drives a UICollectionView with a flow layout from one object that serves as both data source and
 * delegate. The fixture registers the cell class and sets both roles before it reloads, since
 * loading asks for the items and their cells. The tests then compare frames with the layout,
 * scroll, and tap items. Cells that leave the view are used again for items that enter it, which a
 * count of constructed cells makes visible.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/TestWorld.h"
#include "ui/UICollectionView.h"
#include "ui/UICollectionViewDataSource.h"
#include "ui/UICollectionViewDelegateFlowLayout.h"

namespace quelto {
namespace {

using testing::WorldTest;

class Avatar : public UICollectionViewCell {
public:
    Avatar(CGRect frame, const std::string& identifier) : UICollectionViewCell(frame, identifier) { ++made; }
    // Static, and so shared by all the tests here; the fixture sets it to zero before its grid
    // makes any cells.
    static inline int made = 0;
};

// Seven avatars of 65 × 80 in one section, 20 in from every side, as a member grid.
class Members : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    std::size_t collectionViewNumberOfItemsInSection(UICollectionView*, std::size_t) override { return 7; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                               NSIndexPath indexPath) override {
        // The cell may have shown another member before, so its name is set each time.
        auto cell = collectionView->dequeueReusableCellWithReuseIdentifier("avatar", indexPath);
        cell->setName("member " + std::to_string(indexPath.item()));
        return cell;
    }
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewFlowLayout*,
                                                                     NSIndexPath) override {
        return CGSizeMake(65, 80);
    }
    std::optional<UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(UICollectionView*, UICollectionViewFlowLayout*,
                                                                           std::size_t) override {
        return UIEdgeInsetsMake(20, 20, 20, 20);
    }
    void collectionViewDidSelectItemAtIndexPath(UICollectionView*, NSIndexPath indexPath) override { selected = indexPath; }
    std::optional<NSIndexPath> selected;
};

class CollectionViewTest : public WorldTest {
protected:
    CollectionViewTest() {
        Avatar::made = 0;
        grid->registerClass<Avatar>("avatar");
        grid->setDataSource(&members);
        grid->setDelegate(&members);
        grid->reloadData();
    }
    // Declared before the grid, which is given its address: members are destroyed in reverse
    // order, so the grid goes first.
    Members members;
    std::shared_ptr<UICollectionView> grid =
        std::make_shared<UICollectionView>(CGRectMake(0, 0, 320, 200), std::make_shared<UICollectionViewFlowLayout>());
};

TEST_F(CollectionViewTest, FullLinesSpreadOverTheWidthAndTheLastStartsAtTheLeft) {
    // Three fit in 280 points at least 10 apart; the 65 left over widen the two gaps.
    const struct {
        std::size_t item;
        CGRect frame;
    } cases[] = {
        {0, CGRectMake(20, 20, 65, 80)},   {1, CGRectMake(127.5, 20, 65, 80)}, {2, CGRectMake(235, 20, 65, 80)},
        {3, CGRectMake(20, 110, 65, 80)},  {6, CGRectMake(20, 200, 65, 80)},
    };
    // Each gap is 10 + 65 / 2 = 42.5, which puts the second cell at 20 + 65 + 42.5 = 127.5. Item 6
    // is alone on its line and is not spread.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(grid->collectionViewLayout()->frameForItemAtIndexPath({0, c.item}), c.frame);
    }
    // Three lines of 80, two line gaps of 10 and the insets of 20 above and below make 300.
    EXPECT_EQ(grid->contentSize(), CGSizeMake(320, 300));
}

TEST_F(CollectionViewTest, OnlyVisibleItemsHaveCellsAndCellsAreReused) {
    // The view shows y from 0 to 200 and the third line starts at 200; merely touching the edge
    // does not make it visible, so two lines of three have cells.
    EXPECT_EQ(grid->visibleCells().size(), 6u);
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 6}), nullptr);
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 4})->frame(), CGRectMake(127.5, 110, 65, 80));
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 4})->contentView()->frame(), CGRectMake(0, 0, 65, 80));

    // The view now shows y from 100 to 300. The first line ends at 100 and drops out, and item 6,
    // from 200 to 280, takes over a freed cell, so the count of cells made stays at 6.
    grid->setContentOffset(CGPointMake(0, 100));
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 0}), nullptr);
    ASSERT_NE(grid->cellForItemAtIndexPath({0, 6}), nullptr);
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 6})->name(), "member 6");
    EXPECT_EQ(Avatar::made, 6);
}

TEST_F(CollectionViewTest, ATapSelectsTheItemAndTellsTheDelegate) {
    EXPECT_TRUE(grid->tapItemAtIndexPath({0, 2}));
    EXPECT_EQ(members.selected, (NSIndexPath{0, 2}));
    EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 2})->isSelected());
    // Selecting another item clears the earlier selection.
    EXPECT_TRUE(grid->tapItemAtIndexPath({0, 1}));
    EXPECT_FALSE(grid->cellForItemAtIndexPath({0, 2})->isSelected());
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{0, 1}}));
    // Seven items end at index 6, so this tap hits nothing.
    EXPECT_FALSE(grid->tapItemAtIndexPath({0, 7}));
}

TEST_F(CollectionViewTest, AnUnregisteredIdentifierIsAProgrammingError) {
    EXPECT_THROW(grid->dequeueReusableCellWithReuseIdentifier("missing", {0, 0}), std::logic_error);
}

}  // namespace
}  // namespace quelto
