#pragma once
// A list of rows in sections, plain or grouped. reloadData asks the data source for the
// sections and rows and the delegate for every height; then only the rows, section headers
// and section footers within the visible part ask for their views (a footer under its
// section's rows). A table that estimates (estimatedRowHeight above 0) asks instead for every
// row's estimate, and for the height of a row only as it comes into sight, as on the platform:
// a reload then costs what is on show, however long the list. Cells that scroll out of sight go to
// a pool by reuse identifier, and the data source gets them back through
// dequeueReusableCellWithIdentifier. A table that was never loaded loads itself at its first
// layout, so rows that existed before it show. As on the platform it starts opaque: white when
// plain, light grey when grouped.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/NSIndexPath.h"
#include "ui/ReusePool.h"
#include "ui/UIScrollView.h"
#include "ui/VisibleCells.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class UITableViewDataSource;
class UITableViewDelegate;

enum class UITableViewStyle { Plain, Grouped };
enum class UITableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };
enum class UITableViewScrollPosition { None, Top, Middle, Bottom };
enum class UITableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

class UITableView : public UIScrollView {
public:
    explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStyle::Plain);

    UITableViewStyle style() const { return style_; }
    UITableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UITableViewDataSource* dataSource) { dataSource_ = dataSource; }
    UITableViewDelegate* tableDelegate() const { return delegate_; }
    // The delegate hears the table view's and the scroll view's calls.
    void setDelegate(UITableViewDelegate* delegate);

    double rowHeight = 44;
    // Above 0: a row's height stands at the delegate's estimate (else this) until the row comes
    // into sight or is scrolled to. 0: every row's height is asked at each reload.
    double estimatedRowHeight = 0;
    double sectionHeaderHeight;
    double sectionFooterHeight;
    UITableViewCellSeparatorStyle separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    std::optional<UIColor> separatorColor;
    // The index's letters and the strip behind them (unset: the tint colour on no background).
    std::optional<UIColor> sectionIndexColor;
    std::optional<UIColor> sectionIndexBackgroundColor;
    // The cells' separator inset, unless a cell sets its own.
    UIEdgeInsets separatorInset = UIEdgeInsetsMake(0, 15, 0, 0);

    const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    void reloadData();
    void layoutSubviews() override;
    // Changes between beginUpdates and endUpdates take effect together at the end; outside a
    // pair each call is its own batch. At the end the data source's counts must match the
    // old counts with the changes applied, or it is a programming error (std::logic_error).
    // Rows that were neither deleted nor reloaded keep their cells.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void insertSections(const std::vector<std::size_t>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<std::size_t>& sections, UITableViewRowAnimation animation);
    void reloadSections(const std::vector<std::size_t>& sections, UITableViewRowAnimation animation);
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    std::size_t numberOfSections() const { return sections_.size(); }
    std::size_t numberOfRowsInSection(std::size_t section) const;
    CGRect rectForRowAtIndexPath(NSIndexPath indexPath) const;
    // The cell of a row on show, or none.
    UITableViewCell* cellForRowAtIndexPath(NSIndexPath indexPath) const;
    std::vector<UITableViewCell*> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
    UIView* headerViewForSection(std::size_t section) const;
    UIView* footerViewForSection(std::size_t section) const;
    CGRect rectForHeaderInSection(std::size_t section) const;
    CGRect rectForFooterInSection(std::size_t section) const;
    // The titles of the index down the right edge, as the data source gave them at the last reload.
    std::vector<std::string> sectionIndexTitles() const { return sectionIndexTitles_; }
    // What a data source answers for an index title that should leave the list where it is.
    static constexpr std::size_t kSectionNotFound = static_cast<std::size_t>(-1);
    // A finger's tap on a title of the index: scrolls the section that the data source names
    // for it to the top (none for kSectionNotFound). Nothing for a title out of range.
    bool tapSectionIndexTitleAtIndex(std::size_t index);
    // Where the index draws its titles down the right edge, in the table's visible frame.
    std::vector<CGRect> sectionIndexTitleFrames() const;

    void scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated);
    void selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated);
    void deselectRowAtIndexPath(NSIndexPath indexPath, bool animated);
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    // A finger's tap on a row: selects it and tells the delegate. While a row shows its delete
    // button, a tap only hides the button.
    bool tapRowAtIndexPath(NSIndexPath indexPath);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);
    // A finger's swipe to the left on a row: reveals its delete button when the data source
    // lets the row be edited and the delegate gives it the delete style. A tap on the button
    // commits the deletion to the data source. The button stays while the row keeps its cell
    // (updates that neither delete nor reload it); a reload, or a change that takes the row's
    // cell, puts it away.
    bool swipeRowAtIndexPath(NSIndexPath indexPath);

    void setFrame(CGRect frame) override;
    ~UITableView() override;

protected:
    void contentOffsetDidChange() override { layoutVisibleRows(); }

private:
    struct Section {
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowHeights;
        // Whether a row's height is still its estimate.
        std::vector<bool> estimated;
        // rowEnds[r]: the bottom of row r below the header, so a row's place is found by
        // binary search instead of a walk over the rows above it.
        std::vector<double> rowEnds;
        double top = 0;  // where the section's header starts
        double rowsTop() const { return top + headerHeight; }
        double rowsHeight() const { return rowEnds.empty() ? 0 : rowEnds.back(); }
        double bottom() const { return rowsTop() + rowsHeight() + footerHeight; }
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
    };
    using SectionViews = std::map<std::size_t, std::shared_ptr<UIView>>;
    // One batch of changes: deletions and reloads name the old rows and sections, insertions
    // the new ones.
    struct Updates {
        std::set<std::size_t> deletedSections;
        std::set<std::size_t> insertedSections;
        std::set<std::size_t> reloadedSections;
        std::set<NSIndexPath> deletedRows;
        std::set<NSIndexPath> insertedRows;
        std::set<NSIndexPath> reloadedRows;
    };
    // Where the old sections went: none for a deleted one.
    using SectionMap = std::vector<std::optional<std::size_t>>;

    double defaultHeaderHeight(std::size_t section, bool hasHeader) const;
    // Puts `view` in place of the table's header or footer view held in `slot`.
    void replaceEdgeView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view);
    void measure();
    // The row's height, as the delegate gives it.
    double heightOfRow(NSIndexPath indexPath);
    // Gives the row its height if it has its estimate; says whether that changed it.
    bool measureRow(NSIndexPath indexPath);
    // Measures the row and the rows above it in its section that reach `reach` points above its
    // bottom; says whether any height changed.
    bool measureRowAndAbove(NSIndexPath indexPath, double reach);
    // Gives the rows in sight that have their estimate their heights, until every row in sight
    // has its own (more rows come into sight as the ones above them shrink); says whether any
    // height changed.
    bool measureRowsInSight();
    // Asks the data source and the delegate for every section, row and height.
    std::vector<Section> loadSections();
    void dropSectionViews();
    // Runs `record` on the open batch, opening and closing one around it when none is open.
    void update(const std::function<void(Updates&)>& record);
    SectionMap mapSections(const Updates& updates, const std::vector<Section>& fresh) const;
    void checkCounts(const Updates& updates, const std::vector<Section>& fresh, const SectionMap& sections) const;
    // Where an old row went: none when it was deleted or reloaded.
    std::optional<NSIndexPath> movedRow(const Updates& updates, NSIndexPath old, const SectionMap& sections) const;
    void layoutVisibleRows();
    // The sections that meet the band from `top` to `bottom`, as [first, last).
    std::pair<std::size_t, std::size_t> sectionsWithin(double top, double bottom) const;
    // The rows of `section` that meet the band, as [first, last).
    std::pair<std::size_t, std::size_t> rowsWithin(const Section& section, double top, double bottom) const;
    void enqueue(std::shared_ptr<UITableViewCell> cell);
    void hideDeleteConfirmation();
    void commitDeletion(const UITableViewCell* cell);
    void layoutSectionViews(const CGRect& visible);
    // Shows a section's header or footer in `rect` once it comes into sight: the delegate's
    // view, or else a label with the section's title.
    void showSectionView(SectionViews& shown, std::size_t section, const CGRect& rect, const CGRect& visible,
                         const std::function<std::shared_ptr<UIView>()>& delegateView,
                         const std::optional<std::string>& title);
    // Scrolls so that `y` is at the top, as far as the content allows.
    void scrollToY(double y, bool animated);

    UITableViewStyle style_;
    UITableViewDataSource* dataSource_ = nullptr;
    UITableViewDelegate* delegate_ = nullptr;
    std::vector<Section> sections_;
    std::vector<std::string> sectionIndexTitles_;
    VisibleCells<UITableViewCell> visible_;
    SectionViews headers_;
    SectionViews footers_;
    ReusePool<UITableViewCell> reusable_;
    std::shared_ptr<UIView> tableHeaderView_;
    std::shared_ptr<UIView> tableFooterView_;
    std::optional<NSIndexPath> selected_;
    Updates updates_;
    int updateDepth_ = 0;
    bool editing_ = false;
    bool loaded_ = false;
    bool measuringInSight_ = false;
    std::weak_ptr<UITableViewCell> swiped_;  // the cell that shows its delete button
};

}  // namespace quelto
