#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "support/TestWorld.h"
#include "ui/TouchScreen.h"
#include "ui/UITableView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::WorldTest;

// Makes `rows` the table's data source and delegate and loads them.
template <class Rows>
void showRows(UITableView& table, Rows& rows) {
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.reloadData();
}

// Two sections of 20 and 3 rows; rows of section 1 are 100 pt high.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::size_t numberOfSectionsInTableView(UITableView*) override { return 2; }
    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t section) override { return section == 0 ? 20 : 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override {
        auto cell = tableView->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
            ++made;
        }
        cell->textLabel()->setText(std::to_string(indexPath.section) + ":" + std::to_string(indexPath.row));
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView*, std::size_t section) override {
        return section == 1 ? std::optional<std::string>("B") : std::nullopt;
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override { return {"A", "B"}; }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath indexPath) override {
        ++heightQuestions;
        return indexPath.section == 1 ? std::optional<double>(100) : std::nullopt;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) override { selected = indexPath; }

    int made = 0;
    int heightQuestions = 0;
    std::optional<NSIndexPath> selected;
};

class TableViewTest : public WorldTest {
protected:
    TableViewTest() {
        showRows(*table, rows);
    }
    Rows rows;
    std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 220));
};

TEST_F(TableViewTest, AsksForSectionsRowsAndHeightsAndMakesOnlyTheVisibleCells) {
    EXPECT_EQ(table->numberOfSections(), 2u);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3u);
    EXPECT_EQ(rows.heightQuestions, 23);
    // 20 rows of 44, the 22 pt header of section 1, then 3 rows of 100.
    EXPECT_EQ(table->contentSize().height, 20 * 44 + 22 + 300);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), CGRectMake(0, 20 * 44 + 22, 320, 100));
    EXPECT_EQ(table->visibleCells().size(), 5u);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4})->textLabel()->text(), "0:4");
    EXPECT_EQ(table->sectionIndexTitles(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(TableViewTest, CellsThatScrollAwayAreReused) {
    table->setContentOffset(CGPointMake(0, 440));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 10})->textLabel()->text(), "0:10");
    EXPECT_EQ(rows.made, 5);  // the five cells of the first screen came back

    table->scrollToRowAtIndexPath({1, 2}, UITableViewScrollPosition::Bottom, false);
    EXPECT_EQ(table->contentOffset().y, table->contentSize().height - 220);
    table->scrollToRowAtIndexPath({1, 0}, UITableViewScrollPosition::Middle, false);
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->frame(), CGRectMake(0, 20 * 44, 320, 22));
    EXPECT_LE(rows.made, 6);
}

TEST_F(TableViewTest, ATapSelectsTheRowAndTellsTheDelegate) {
    EXPECT_TRUE(table->tapRowAtIndexPath({0, 2}));
    EXPECT_EQ(rows.selected, (NSIndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(table->tapRowAtIndexPath({3, 0}));
}

TEST_F(TableViewTest, ATapOnAnIndexTitleScrollsItsSectionToTheTop) {
    EXPECT_TRUE(table->tapSectionIndexTitleAtIndex(1));
    EXPECT_EQ(table->contentOffset().y, 20 * 44);
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(table->rectForHeaderInSection(1), CGRectMake(0, 20 * 44, 320, 22));
    EXPECT_TRUE(table->tapSectionIndexTitleAtIndex(0));
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_FALSE(table->tapSectionIndexTitleAtIndex(2));
}

TEST_F(TableViewTest, CellsTakeTheTablesSeparatorInsetUnlessTheySetTheirOwn) {
    table->separatorInset = UIEdgeInsetsMake(0, 60, 0, 0);
    table->reloadData();
    UITableViewCell* cell = table->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(cell->separatorInset(), UIEdgeInsetsMake(0, 60, 0, 0));
    cell->setSeparatorInset(UIEdgeInsetsMake(0, 0, 0, 0));
    table->separatorInset = UIEdgeInsetsMake(0, 10, 0, 0);
    table->reloadData();
    EXPECT_EQ(cell->separatorInset(), UIEdgeInsetsMake(0, 0, 0, 0));
}

// The same rows with a 30 pt footer view under section 0 and a footer title under section 1.
class RowsWithFooters : public Rows {
public:
    std::optional<double> tableViewHeightForFooterInSection(UITableView*, std::size_t section) override {
        return section == 0 ? std::optional<double>(30) : std::nullopt;
    }
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView*, std::size_t section) override {
        ++footerQuestions;
        if (section != 0) {
            return nullptr;
        }
        auto footer = std::make_shared<UIView>();
        footer->setName("footer 0");
        return footer;
    }
    std::optional<std::string> tableViewTitleForFooterInSection(UITableView*, std::size_t section) override {
        return section == 1 ? std::optional<std::string>("end") : std::nullopt;
    }
    int footerQuestions = 0;
};

TEST_F(TableViewTest, SectionFootersAreShownUnderTheirRowsOnceInSight) {
    RowsWithFooters footed;
    showRows(*table, footed);
    // 20 rows of 44, footer 30, header 22, 3 rows of 100, the titled footer's 22.
    EXPECT_EQ(table->contentSize().height, 20 * 44 + 30 + 22 + 300 + 22);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).origin.y, 20 * 44 + 30 + 22);
    EXPECT_EQ(table->footerViewForSection(0), nullptr);  // out of sight: not asked for yet
    EXPECT_EQ(footed.footerQuestions, 0);

    table->scrollToRowAtIndexPath({0, 19}, UITableViewScrollPosition::Top, false);
    ASSERT_NE(table->footerViewForSection(0), nullptr);
    EXPECT_EQ(table->footerViewForSection(0)->name(), "footer 0");
    EXPECT_EQ(table->footerViewForSection(0)->frame(), CGRectMake(0, 20 * 44, 320, 30));
    EXPECT_EQ(table->footerViewForSection(0)->superview(), table.get());

    table->setContentOffset(CGPointMake(0, table->contentSize().height - 220));
    auto* titled = dynamic_cast<UILabel*>(table->footerViewForSection(1));
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->text(), "end");
    EXPECT_EQ(titled->frame(), CGRectMake(0, 20 * 44 + 30 + 22 + 300, 320, 22));

    table->reloadData();  // a reload takes the footers away until they are in sight again
    EXPECT_EQ(table->footerViewForSection(0), nullptr);
    EXPECT_EQ(table->findViewByName("footer 0"), nullptr);
}

// Many rows of varied heights, counting what the table asks.
class ManyRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t) override { return count; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath) override {
        ++cellQuestions;
        auto cell = tableView->dequeueReusableCellWithIdentifier("row");
        return cell ? cell : std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath indexPath) override {
        ++heightQuestions;
        return heightOf(indexPath.row);
    }
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UITableView*, NSIndexPath) override {
        ++estimateQuestions;
        return estimate;
    }
    static double heightOf(std::size_t row) { return 30.0 + static_cast<double>(row % 7) * 10; }
    std::size_t count = 10000;
    std::optional<double> estimate;  // none: the table's own
    int heightQuestions = 0;
    int estimateQuestions = 0;
    int cellQuestions = 0;
};

// Whether a table asks for every height at a reload or estimates them (asking for a row's
// height as it comes into sight), scrolling through ends with each height and each cell asked
// for once and every row in its place.
TEST_F(TableViewTest, ScrollingThroughManyRowsAsksEachHeightOnceAndEachCellOnce) {
    struct Case {
        const char* name;
        double tableEstimate;
        std::optional<double> delegateEstimate;
    };
    const Case cases[] = {
        {"every height at the reload", 0, std::nullopt},
        {"the table's estimate", 60, std::nullopt},
        {"the delegate's estimates, far too high", 60, 500},
        {"the delegate's estimates, far too low", 60, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ManyRows many;
        many.estimate = test.delegateEstimate;
        const auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 220));
        table->estimatedRowHeight = test.tableEstimate;
        showRows(*table, many);
        if (test.tableEstimate > 0) {
            EXPECT_EQ(many.estimateQuestions, 10000);
            // The rows of the first screen only, every one of them at its height.
            EXPECT_LE(many.heightQuestions, 8);
            const std::vector<NSIndexPath> first = table->indexPathsForVisibleRows();
            ASSERT_FALSE(first.empty());
            EXPECT_GE(CGRectGetMaxY(table->rectForRowAtIndexPath(first.back())), CGRectGetMaxY(table->bounds()));
            for (const NSIndexPath& indexPath : first) {
                EXPECT_EQ(table->cellForRowAtIndexPath(indexPath)->frame().size.height, ManyRows::heightOf(indexPath.row));
            }
        }
        for (double y = 0; y < table->contentSize().height; y += 37) {
            table->setContentOffset(CGPointMake(0, y));
            for (const NSIndexPath& indexPath : table->indexPathsForVisibleRows()) {
                const CGRect rect = table->rectForRowAtIndexPath(indexPath);
                ASSERT_TRUE(CGRectIntersectsRect(rect, table->bounds()));
                ASSERT_EQ(table->cellForRowAtIndexPath(indexPath)->frame(), rect);
            }
        }
        EXPECT_EQ(many.heightQuestions, 10000);
        EXPECT_EQ(many.cellQuestions, 10000);
        double whole = 0;
        for (std::size_t row = 0; row < 10000; ++row) {
            whole += ManyRows::heightOf(row);
        }
        EXPECT_EQ(table->contentSize().height, whole);
        EXPECT_EQ(table->rectForRowAtIndexPath({0, 9999}).origin.y + table->rectForRowAtIndexPath({0, 9999}).size.height,
                  table->contentSize().height);
        // The last screen shows every row that reaches into it.
        const std::vector<NSIndexPath> shown = table->indexPathsForVisibleRows();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), (NSIndexPath{0, 9999}));
        EXPECT_TRUE(CGRectIntersectsRect(table->rectForRowAtIndexPath({shown.front().section, shown.front().row - 1}),
                                         table->bounds()) == false);
    }
}

// A row an estimating table has not shown yet is measured when it is scrolled to, and lands
// where it was asked to, whatever the rows around it turn out to measure.
TEST_F(TableViewTest, AnEstimatingTableScrollsToARowNeverShownAtItsHeight) {
    ManyRows many;
    many.estimate = 500;
    table->estimatedRowHeight = 60;
    showRows(*table, many);
    const struct {
        NSIndexPath row;
        UITableViewScrollPosition position;
    } targets[] = {{{0, 5000}, UITableViewScrollPosition::Top},
                   {{0, 7000}, UITableViewScrollPosition::Bottom},
                   {{0, 3000}, UITableViewScrollPosition::Middle}};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.row.row);
        table->scrollToRowAtIndexPath(target.row, target.position, false);
        const CGRect rect = table->rectForRowAtIndexPath(target.row);
        EXPECT_EQ(rect.size.height, ManyRows::heightOf(target.row.row));
        const double expectedY = target.position == UITableViewScrollPosition::Top ? rect.origin.y
                                 : target.position == UITableViewScrollPosition::Bottom
                                     ? CGRectGetMaxY(rect) - 220
                                     : rect.origin.y - (220 - rect.size.height) / 2;
        EXPECT_EQ(table->contentOffset().y, expectedY);
        ASSERT_NE(table->cellForRowAtIndexPath(target.row), nullptr);
        EXPECT_EQ(table->cellForRowAtIndexPath(target.row)->frame(), rect);
    }
}

// Sections of named rows held in a model the test edits, counting the count questions.
class ModelRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::size_t numberOfSectionsInTableView(UITableView*) override { return model.size(); }
    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t section) override {
        ++countQuestions;
        return model[section].size();
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override {
        auto cell = tableView->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        }
        cell->textLabel()->setText(model[indexPath.section][indexPath.row]);
        return cell;
    }
    std::vector<std::vector<std::string>> model{{"a", "b", "c", "d"}, {"e", "f"}};
    int countQuestions = 0;
};

class TableUpdatesTest : public WorldTest {
protected:
    TableUpdatesTest() {
        showRows(*table, rows);
    }
    // The text of the cell on show for each row, by section.
    std::vector<std::vector<std::string>> shown() const {
        std::vector<std::vector<std::string>> texts(table->numberOfSections());
        for (const NSIndexPath& indexPath : table->indexPathsForVisibleRows()) {
            texts[indexPath.section].push_back(table->cellForRowAtIndexPath(indexPath)->textLabel()->text());
        }
        return texts;
    }
    ModelRows rows;
    std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
};

TEST_F(TableUpdatesTest, DeletingARowAsksForTheNewCountAndKeepsTheOtherCells) {
    UITableViewCell* a = table->cellForRowAtIndexPath({0, 0});
    UITableViewCell* c = table->cellForRowAtIndexPath({0, 2});
    UITableViewCell* e = table->cellForRowAtIndexPath({1, 0});
    table->selectRowAtIndexPath(NSIndexPath{0, 3}, false);
    const int asked = rows.countQuestions;

    rows.model[0].erase(rows.model[0].begin() + 1);
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimation::Automatic);
    EXPECT_EQ(table->numberOfRowsInSection(0), 4u);  // nothing happens before the end
    table->endUpdates();

    EXPECT_GT(rows.countQuestions, asked);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3u);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), a);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), c);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0}), e);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame().origin.y, 44);
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2}));
    EXPECT_EQ(shown(), (std::vector<std::vector<std::string>>{{"a", "c", "d"}, {"e", "f"}}));
}

TEST_F(TableUpdatesTest, InsertsReloadsAndSectionChangesLandTogether) {
    UITableViewCell* d = table->cellForRowAtIndexPath({0, 3});
    rows.model[0].insert(rows.model[0].begin(), "new");
    rows.model[0][2] = "B";
    rows.model.erase(rows.model.begin() + 1);
    rows.model.insert(rows.model.begin(), {"x"});
    table->beginUpdates();
    table->insertRowsAtIndexPaths({{1, 0}}, UITableViewRowAnimation::Fade);
    table->reloadRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimation::Fade);
    table->deleteSections({1}, UITableViewRowAnimation::Fade);
    table->insertSections({0}, UITableViewRowAnimation::Fade);
    table->endUpdates();

    // The reloaded row was asked for again ("B"); the others kept their cells.
    EXPECT_EQ(shown(), (std::vector<std::vector<std::string>>{{"x"}, {"new", "a", "B", "c", "d"}}));
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 4}), d);
}

TEST_F(TableUpdatesTest, CountsThatDoNotMatchTheChangesAreAProgrammingError) {
    struct Case {
        const char* what;
        std::function<void(ModelRows&, UITableView&)> change;
    };
    const Case cases[] = {
        {"row deleted from the model but not from the table",
         [](ModelRows& m, UITableView& t) {
             m.model[0].pop_back();
             t.reloadRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::None);
         }},
        {"row deleted from the table but not from the model",
         [](ModelRows&, UITableView& t) { t.deleteRowsAtIndexPaths({{1, 0}}, UITableViewRowAnimation::None); }},
        {"section inserted in the table only",
         [](ModelRows&, UITableView& t) { t.insertSections({2}, UITableViewRowAnimation::None); }},
        {"row out of range", [](ModelRows&, UITableView& t) { t.deleteRowsAtIndexPaths({{0, 9}}, UITableViewRowAnimation::None); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelRows fresh;
        UITableView t(CGRectMake(0, 0, 320, 480));
        t.setDataSource(&fresh);
        t.reloadData();
        EXPECT_THROW(c.change(fresh, t), std::logic_error);
        fresh.model = ModelRows{}.model;
        t.reloadRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::None);  // the failed batch is gone
        EXPECT_EQ(t.numberOfRowsInSection(0), 4u);
    }
}

// Rows of section 0 delete by swipe, as a draft box does.
// A table given its rows before it was ever loaded, as a screen built after its data is.
class TableFirstLoadTest : public WorldTest {};

TEST_F(TableFirstLoadTest, ATableNeverLoadedLoadsAtItsFirstLayoutAndTakesChangesAsALoad) {
    ModelRows rows;
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    table->setDataSource(&rows);
    window->addSubview(table);
    window->layoutIfNeeded();
    EXPECT_EQ(table->numberOfRowsInSection(0), 4u);
    EXPECT_EQ(table->visibleCells().size(), 6u);

    auto fresh = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    fresh->setDataSource(&rows);
    rows.model[1].push_back("g");
    // No count was taken before the change, so there is nothing to check it against.
    EXPECT_NO_THROW(fresh->insertRowsAtIndexPaths({{1, 2}}, UITableViewRowAnimation::None));
    EXPECT_EQ(fresh->numberOfRowsInSection(1), 3u);
}

class DeletableRows : public ModelRows {
public:
    bool tableViewCanEditRowAtIndexPath(UITableView*, NSIndexPath indexPath) override { return indexPath.section == 0; }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override {
        ASSERT_EQ(style, UITableViewCellEditingStyle::Delete);
        model[indexPath.section].erase(model[indexPath.section].begin() + static_cast<long>(indexPath.row));
        tableView->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::Automatic);
    }
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView*,
                                                                                          NSIndexPath) override {
        return "删除";
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath) override { ++selections; }
    int selections = 0;
};

TEST_F(TableUpdatesTest, ASwipeRevealsTheDeleteButtonWhoseTapDeletesTheRow) {
    DeletableRows deletable;
    showRows(*table, deletable);
    UITableViewCell* c = table->cellForRowAtIndexPath({0, 2});

    EXPECT_FALSE(table->swipeRowAtIndexPath({1, 0}));  // not editable
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->deleteConfirmationButton(), nullptr);
    ASSERT_TRUE(table->swipeRowAtIndexPath({0, 1}));
    UITableViewCell* b = table->cellForRowAtIndexPath({0, 1});
    UIButton* button = b->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleLabel()->text(), "删除");
    EXPECT_EQ(CGRectGetMaxX(button->frame()), 320);
    EXPECT_EQ(b->contentView()->frame().origin.x, -button->frame().size.width);

    // A tap elsewhere only puts the button away.
    EXPECT_TRUE(table->tapRowAtIndexPath({0, 3}));
    EXPECT_EQ(deletable.selections, 0);
    EXPECT_EQ(b->deleteConfirmationButton(), nullptr);
    EXPECT_EQ(b->contentView()->frame().origin.x, 0);

    ASSERT_TRUE(table->swipeRowAtIndexPath({0, 1}));
    EXPECT_TRUE(b->deleteConfirmationButton()->tap());
    EXPECT_EQ(b->deleteConfirmationButton(), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), c);
    EXPECT_EQ(shown(), (std::vector<std::vector<std::string>>{{"a", "c", "d"}, {"e", "f"}}));

    table->setEditing(true, false);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isEditing());
    EXPECT_FALSE(table->swipeRowAtIndexPath({0, 0}));  // no swipe while the whole table edits
}

// The revealed button stays with its cell through changes that keep the cell, and goes with
// it: after a reload the next tap selects its row again.
TEST_F(TableUpdatesTest, TheRevealedButtonStaysWithItsCellAndGoesWithIt) {
    DeletableRows deletable;
    showRows(*table, deletable);
    ASSERT_TRUE(table->swipeRowAtIndexPath({0, 2}));
    UITableViewCell* c = table->cellForRowAtIndexPath({0, 2});
    deletable.model[0].erase(deletable.model[0].begin());
    table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Automatic);
    ASSERT_EQ(table->cellForRowAtIndexPath({0, 1}), c);
    EXPECT_NE(c->deleteConfirmationButton(), nullptr);

    table->reloadData();
    for (UITableViewCell* cell : table->visibleCells()) {
        EXPECT_EQ(cell->deleteConfirmationButton(), nullptr);
    }
    EXPECT_TRUE(table->tapRowAtIndexPath({0, 0}));
    EXPECT_EQ(deletable.selections, 1);
}

// A long list scrolled down by a finger and then filtered to a few rows shows those rows: the
// offset follows the content back, and the delegate hears the scroll. Content that grows keeps
// the offset where it was.
TEST_F(TableUpdatesTest, AListFilteredWhileScrolledDownShowsItsRows) {
    struct Delegate : ModelRows {
        void scrollViewDidScroll(UIScrollView*) override { ++scrolls; }
        int scrolls = 0;
    } long_;
    long_.model = {std::vector<std::string>(300, "row")};
    showRows(*table, long_);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(table);
    for (int swipe = 0; swipe < 10; ++swipe) {
        TouchScreen::current().drag(CGPointMake(160, 400), CGPointMake(160, 100));
    }
    ASSERT_GE(table->contentOffset().y, 2500);

    long_.model = {{"a", "b", "c"}, {"d"}};
    long_.scrolls = 0;
    table->reloadData();
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(long_.scrolls, 1);
    EXPECT_EQ(shown(), (std::vector<std::vector<std::string>>{{"a", "b", "c"}, {"d"}}));

    long_.model = {std::vector<std::string>(30, "row")};
    table->reloadData();
    table->setContentOffset(CGPointMake(0, 500));
    long_.model[0].resize(40, "row");
    table->reloadData();
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, 500));
    long_.model[0].resize(12);  // 528 pt of rows under a 480 pt table
    table->reloadData();
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, 12 * 44 - 480));
}

TEST_F(TableUpdatesTest, AFingerSwipingLeftAlongARowRevealsTheButtonItsTapDeletes) {
    DeletableRows deletable;
    showRows(*table, deletable);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(table);
    const double rowHeight = table->rectForRowAtIndexPath({0, 1}).size.height;
    const double middle = rowHeight * 1.5;  // of row (0, 1)
    TouchScreen& screen = TouchScreen::current();

    // Down the table and to the right: no button.
    screen.drag(CGPointMake(200, middle), CGPointMake(195, middle + 40));
    screen.drag(CGPointMake(100, middle), CGPointMake(200, middle));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton(), nullptr);

    screen.drag(CGPointMake(280, middle), CGPointMake(180, middle + 5));
    UIButton* button = table->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    screen.tap(CGPointMake(318, middle));
    world.clock().advance(std::chrono::seconds(1));
    EXPECT_EQ(shown(), (std::vector<std::vector<std::string>>{{"a", "c", "d"}, {"e", "f"}}));
    EXPECT_EQ(deletable.selections, 0);

    // A row the data source keeps has no button to reveal.
    const double rowOfSecondSection = table->rectForRowAtIndexPath({1, 0}).origin.y + rowHeight / 2;
    screen.drag(CGPointMake(280, rowOfSecondSection), CGPointMake(180, rowOfSecondSection));
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->deleteConfirmationButton(), nullptr);
}

}  // namespace
}  // namespace quelto
