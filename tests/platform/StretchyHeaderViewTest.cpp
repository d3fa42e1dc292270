// The stretchy table header and the empty-list placeholder under a table's header.

#include <gtest/gtest.h>

#include <memory>

#include "support/TestWorld.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/EmptyDataSetView.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UIImage.h"
#include "ui/UITableView.h"
#include "ui/UITableViewDataSource.h"

namespace quelto {
namespace {

class StretchyHeaderViewTest : public testing::WorldTest {};

TEST_F(StretchyHeaderViewTest, PullingDownGrowsTheBackgroundOverTheGapAndKeepsTheContent) {
    auto content = std::make_shared<UIView>();
    StretchyHeaderView header(CGSizeMake(320, 260), UIImage::imageNamed("nocontain_img"), content);
    EXPECT_EQ(header.frame(), CGRectMake(0, 0, 320, 260));
    EXPECT_EQ(header.contentView()->frame(), CGRectMake(0, 0, 320, 260));
    const struct {
        double offset;
        CGRect background;
    } cases[] = {{-50, CGRectMake(0, -50, 320, 310)}, {0, CGRectMake(0, 0, 320, 260)}, {120, CGRectMake(0, 0, 320, 260)}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.offset);
        header.scrollViewDidScroll(CGPointMake(0, test.offset));
        EXPECT_EQ(header.backgroundView()->frame(), test.background);
        EXPECT_EQ(header.contentView()->frame(), CGRectMake(0, 0, 320, 260));
    }
}

class NoRows : public UITableViewDataSource, public EmptyDataSetSource, public EmptyDataSetDelegate {
public:
    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t) override { return 0; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, NSIndexPath) override {
        return nullptr;
    }
};

TEST_F(StretchyHeaderViewTest, TheEmptyListPlaceholderLiesUnderTheTablesHeader) {
    NoRows source;
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 500));
    table->setDataSource(&source);
    EmptyDataSetView* placeholder = EmptyDataSetView::attach(table.get(), &source, &source);
    table->reloadData();
    EXPECT_EQ(placeholder->frame(), CGRectMake(0, 0, 320, 500));
    table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 260)));
    table->reloadData();
    EXPECT_FALSE(placeholder->isHidden());
    EXPECT_EQ(placeholder->frame(), CGRectMake(0, 260, 320, 240));
}

}  // namespace
}  // namespace quelto
