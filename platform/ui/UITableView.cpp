/*
 * Shows a scrolling list with cells just for the rows that meet the visible bounds. loadSections
 * asks the data source and the delegate for titles, counts and heights, measure turns them into
 * positions, and layoutVisibleRows recycles cells that went out of sight and asks for those that
 * came in. Between loads the table works from its stored sections, so the data must have changed
 * before reloadData or endUpdates is called. A batch of updates is checked against the new counts
 * and then renumbers the cells already shown. Selection and editing belong to the table, which
 * hands them to each cell as it appears.
 */
#include "ui/UITableView.h"

#include <algorithm>
#include <stdexcept>

#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame),
      sectionHeaderHeight(style == UITableViewStyle::Plain ? 22 : 10),
      sectionFooterHeight(style == UITableViewStyle::Plain ? 22 : 10),
      style_(style) {
    // Opaque, as on the platform: a list laid over another hides it.
    setBackgroundColor(style == UITableViewStyle::Plain ? UIColor::whiteColor() : UIColor::fromRGB(239, 239, 244));
}

// The revealed button's action holds a plain pointer to this table, while the cell is shared and
// may live longer, so the button must go first.
UITableView::~UITableView() { hideDeleteConfirmation(); }

// The delegate is kept twice, here with its table calls and in the base class for the scrolling
// calls; both must change together. Heights already loaded stay until the next load.
void UITableView::setDelegate(UITableViewDelegate* delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

// Works on the header's or the footer's member through `slot`. A new header height shifts each
// row, so positions are measured before the rows are laid out.
void UITableView::replaceEdgeView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view) {
    if (slot) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        addSubview(slot);
    }
    measure();
    layoutVisibleRows();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) { replaceEdgeView(tableHeaderView_, std::move(view)); }

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) { replaceEdgeView(tableFooterView_, std::move(view)); }

void UITableView::setFrame(CGRect frame) {
    // Compared before the base class takes the new frame. A mere move keeps the same rows in sight
    // and needs no layout.
    const bool resized = frame.size != UIScrollView::frame().size;
    UIScrollView::setFrame(frame);
    if (resized) {
        layoutVisibleRows();
    }
}

// A plain section without a title takes no room for a header, while a grouped one keeps the gap
// between the groups.
double UITableView::defaultHeaderHeight(std::size_t /*section*/, bool hasHeader) const {
    return hasHeader || style_ == UITableViewStyle::Grouped ? sectionHeaderHeight : 0;
}

// Stacks table header, sections and table footer from the top down and sets the content size to
// match. It asks no one for heights, so it can run again whenever a row's stored height changes.
void UITableView::measure() {
    double y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        Section& section = sections_[s];
        section.top = y;
        section.rowEnds.resize(section.rowHeights.size());
        double end = 0;
        for (std::size_t r = 0; r < section.rowHeights.size(); ++r) {
            end += section.rowHeights[r];
            // Ends are running sums counted from the section's first row: heights 44, 60 and 44
            // give 44, 104 and 148. rowsWithin searches them, which needs them ascending, so
            // heights must not be negative.
            section.rowEnds[r] = end;
        }
        y = section.bottom();
    }
    if (tableHeaderView_) {
        tableHeaderView_->setFrame(CGRectMake(0, 0, frame().size.width, tableHeaderView_->frame().size.height));
    }
    if (tableFooterView_) {
        tableFooterView_->setFrame(CGRectMake(0, y, frame().size.width, tableFooterView_->frame().size.height));
        y += tableFooterView_->frame().size.height;
    }
    // Done last: a shorter table may pull the offset back, and the layout that follows needs the
    // positions set above.
    setContentSize(CGSizeMake(frame().size.width, y));
}

// Builds a new list and leaves sections_ alone, so that endUpdates can compare the old counts with
// the new ones. Without a data source the list is empty.
std::vector<UITableView::Section> UITableView::loadSections() {
    std::vector<Section> sections;
    const std::size_t count = dataSource_ ? dataSource_->numberOfSectionsInTableView(this) : 0;
    for (std::size_t s = 0; s < count; ++s) {
        Section section;
        section.headerTitle = dataSource_->tableViewTitleForHeaderInSection(this, s);
        section.footerTitle = dataSource_->tableViewTitleForFooterInSection(this, s);
        const bool hasHeader = section.headerTitle.has_value();
        const bool hasFooter = section.footerTitle.has_value();
        // The delegate's height comes first; an empty answer falls back to the table's default.
        section.headerHeight = delegate_ ? delegate_->tableViewHeightForHeaderInSection(this, s)
                                                .value_or(defaultHeaderHeight(s, hasHeader))
                                         : defaultHeaderHeight(s, hasHeader);
        const double footerDefault = hasFooter || style_ == UITableViewStyle::Grouped ? sectionFooterHeight : 0;
        section.footerHeight =
            delegate_ ? delegate_->tableViewHeightForFooterInSection(this, s).value_or(footerDefault) : footerDefault;
        const std::size_t rows = dataSource_->tableViewNumberOfRowsInSection(this, s);
        // Without a delegate each row has the table's rowHeight, so there is nothing to estimate.
        const bool estimating = estimatedRowHeight > 0 && delegate_;
        section.rowHeights.reserve(rows);
        section.estimated.assign(rows, estimating);
        for (std::size_t r = 0; r < rows; ++r) {
            const NSIndexPath indexPath{s, r};
            // With estimates on, loading a long list asks for no true heights; measureRow does
            // that when a row comes near the visible part. The delegate's own estimate goes before
            // the table's.
            section.rowHeights.push_back(
                estimating ? delegate_->tableViewEstimatedHeightForRowAtIndexPath(this, indexPath)
                                 .value_or(estimatedRowHeight)
                           : heightOfRow(indexPath));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

double UITableView::heightOfRow(NSIndexPath indexPath) {
    return delegate_
               ? delegate_->tableViewHeightForRowAtIndexPath(this, indexPath).value_or(rowHeight)
               : rowHeight;
}

// Replaces an estimate by the true height, at most once per load. Returns true just when the
// height differs; positions are then out of date until the caller runs measure.
bool UITableView::measureRow(NSIndexPath indexPath) {
    Section& section = sections_[indexPath.section];
    if (!section.estimated[indexPath.row]) {
        return false;
    }
    section.estimated[indexPath.row] = false;
    const double height = heightOfRow(indexPath);
    if (height == section.rowHeights[indexPath.row]) {
        return false;
    }
    section.rowHeights[indexPath.row] = height;
    return true;
}

// Measures the estimated rows in sight and repeats until a pass changes no height, since new
// heights bring other rows into view. This ends because each row loses its estimate once. With
// estimates of 100, true heights of 40 and a view 400 high, the first pass goes on to the tenth
// row instead of stopping at the fourth, and the second finds nothing left to do.
bool UITableView::measureRowsInSight() {
    // Measuring may move the content offset, which lays out again: that waits for this pass.
    measuringInSight_ = true;
    bool changedAny = false;
    for (bool changed = true; changed;) {
        changed = false;
        // Read anew in each pass, as measure may have moved the offset.
        const double top = CGRectGetMinY(bounds());
        const double bottom = CGRectGetMaxY(bounds());
        const auto [firstSection, lastSection] = sectionsWithin(top, bottom);
        for (std::size_t s = firstSection; s < lastSection; ++s) {
            const Section& section = sections_[s];
            // From the first row in sight down, each row where the ones measured above it leave
            // it, until the rows reach the bottom: a row that shrank brings the next one up.
            std::size_t r = rowsWithin(section, top, bottom).first;
            double y = section.rowsTop() + (r > 0 ? section.rowEnds[r - 1] : 0);
            for (; r < section.rowHeights.size() && y < bottom; ++r) {
                // measureRow stands first in the condition; the other way round, one changed row
                // would keep the rest from being measured.
                changed = measureRow(NSIndexPath{s, r}) || changed;
                y += section.rowHeights[r];
            }
            // The sections further down start below the visible part.
            if (y >= bottom) {
                break;
            }
        }
        if (changed) {
            measure();
            changedAny = true;
        }
    }
    measuringInSight_ = false;
    return changedAny;
}

// Headers and footers are stored by section number, which a reload or a batch may change, so they
// are dropped and built anew by the next layout.
void UITableView::dropSectionViews() {
    for (auto* shown : {&headers_, &footers_}) {
        for (auto& [section, view] : std::exchange(*shown, {})) {
            view->removeFromSuperview();
        }
    }
}

// Starts over from the data source. The old cells go to the reuse store first, so the layout below
// can take them again, and the observers are told last, when the new rows are in place. The scroll
// offset stays unless the new content is too short for it.
void UITableView::reloadData() {
    for (auto& [indexPath, cell] : std::exchange(visible_, {})) {
        enqueue(std::move(cell));
    }
    dropSectionViews();
    selected_.reset();
    // Set before the data source is asked, so a layout pass during the load does not start a
    // second one.
    loaded_ = true;
    sections_ = loadSections();
    sectionIndexTitles_ = dataSource_ ? dataSource_->sectionIndexTitlesForTableView(this) : std::vector<std::string>{};
    measure();
    layoutVisibleRows();
    didReloadContent();
}

// The first layout pass loads the table if no one has yet. Later passes do nothing here, as
// scrolling, resizing and updates lay out the rows themselves.
void UITableView::layoutSubviews() {
    if (!loaded_) {
        reloadData();
    }
}

void UITableView::beginUpdates() { ++updateDepth_; }

// Calls may nest; the outermost one applies the whole batch. The data source must by then report
// the counts after the changes.
void UITableView::endUpdates() {
    if (updateDepth_ == 0) {
        throw std::logic_error("UITableView::endUpdates without beginUpdates");
    }
    if (--updateDepth_ > 0) {
        return;
    }
    if (!loaded_) {
        // Nothing was counted before the changes to check them against: the table just loads.
        updates_ = {};
        reloadData();
        return;
    }
    // Taken out before the checks, so a batch that fails them does not leak into the next one.
    const Updates batch = std::exchange(updates_, {});
    std::vector<Section> fresh = loadSections();
    const SectionMap sections = mapSections(batch, fresh);
    // Both checks run before anything shown is touched: when they throw, the cells, the selection
    // and the stored sections are still the old ones.
    checkCounts(batch, fresh, sections);
    VisibleCells<UITableViewCell> kept;
    for (auto& [indexPath, cell] : std::exchange(visible_, {})) {
        // A cell whose row survives is filed under its new index path and is not asked for again.
        // Cells of deleted or reloaded rows go to the reuse store.
        if (const auto moved = movedRow(batch, indexPath, sections)) {
            kept[*moved] = std::move(cell);
        } else {
            enqueue(std::move(cell));
        }
    }
    visible_ = std::move(kept);
    if (selected_) {
        // The selection follows its row, and is lost if the row was deleted or reloaded.
        selected_ = movedRow(batch, *selected_, sections);
    }
    dropSectionViews();
    sections_ = std::move(fresh);
    // Measuring may already set off a layout, so cells, selection and sections must all use the
    // new numbering by now.
    measure();
    // layoutVisibleRows places new cells, and moves old ones just when a measurement changed, so
    // the kept cells are moved here.
    for (auto& [indexPath, cell] : visible_) {
        cell->setFrame(rectForRowAtIndexPath(indexPath));
    }
    layoutVisibleRows();
    didReloadContent();
}

// Each change opens a batch of its own. Outside beginUpdates it is therefore checked and applied
// at once; inside, it just adds to the pending batch.
void UITableView::update(const std::function<void(Updates&)>& record) {
    beginUpdates();
    record(updates_);
    endUpdates();
}

// Inserted rows are numbered as they stand after the batch, deleted and reloaded ones as they
// stood before it. The sets drop duplicates and make the order of calls irrelevant.
void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    update([&](Updates& updates) { updates.insertedRows.insert(indexPaths.begin(), indexPaths.end()); });
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    update([&](Updates& updates) { updates.deletedRows.insert(indexPaths.begin(), indexPaths.end()); });
}

// A reload does not change the row count; it gives up the old cell so that the layout asks for a
// fresh one.
void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    update([&](Updates& updates) { updates.reloadedRows.insert(indexPaths.begin(), indexPaths.end()); });
}

void UITableView::insertSections(const std::vector<std::size_t>& sections, UITableViewRowAnimation) {
    update([&](Updates& updates) { updates.insertedSections.insert(sections.begin(), sections.end()); });
}

void UITableView::deleteSections(const std::vector<std::size_t>& sections, UITableViewRowAnimation) {
    update([&](Updates& updates) { updates.deletedSections.insert(sections.begin(), sections.end()); });
}

// A reloaded section may come back with a different number of rows, as checkCounts leaves it out.
void UITableView::reloadSections(const std::vector<std::size_t>& sections, UITableViewRowAnimation) {
    update([&](Updates& updates) { updates.reloadedSections.insert(sections.begin(), sections.end()); });
}

// Gives each old section its new number, or nothing if it was deleted. With four sections, 1
// deleted and one inserted at 0, the old 0, 2 and 3 become 1, 2 and 3.
UITableView::SectionMap UITableView::mapSections(const Updates& u, const std::vector<Section>& fresh) const {
    // The indexes are in ascending order, so testing the last one covers them all.
    const auto outside = [](const auto& indexes, std::size_t count) { return !indexes.empty() && *indexes.rbegin() >= count; };
    if (outside(u.deletedSections, sections_.size()) || outside(u.reloadedSections, sections_.size()) ||
        outside(u.insertedSections, fresh.size())) {
        throw std::logic_error("UITableView: a section to change is out of range");
    }
    // Written as two sums, because a subtraction of unsigned counts could wrap round.
    if (fresh.size() + u.deletedSections.size() != sections_.size() + u.insertedSections.size()) {
        throw std::logic_error("UITableView: the number of sections does not match the changes");
    }
    SectionMap map(sections_.size());
    std::size_t next = 0;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (u.deletedSections.count(s) > 0) {
            continue;
        }
        // Numbers taken by inserted sections are passed over, so the surviving ones keep their
        // order around them.
        while (u.insertedSections.count(next) > 0) {
            ++next;
        }
        map[s] = next++;
    }
    return map;
}

namespace {

// The rows of `rows` in `section`.
std::pair<std::set<NSIndexPath>::const_iterator, std::set<NSIndexPath>::const_iterator> rowsOf(
    const std::set<NSIndexPath>& rows, std::size_t section) {
    // Runs from this section's row 0 up to, but not including, row 0 of the next; this rests on
    // index paths sorting by section first.
    return {rows.lower_bound(NSIndexPath{section, 0}), rows.lower_bound(NSIndexPath{section + 1, 0})};
}

}  // namespace

// Throws unless the new row counts are what the recorded changes make of the old ones. Deleted
// rows are looked up in the old sections, inserted rows in the new.
void UITableView::checkCounts(const Updates& u, const std::vector<Section>& fresh, const SectionMap& sections) const {
    for (const NSIndexPath& row : u.deletedRows) {
        if (row.section >= sections_.size() || row.row >= sections_[row.section].rowHeights.size()) {
            throw std::logic_error("UITableView: a row to delete is out of range");
        }
    }
    for (const NSIndexPath& row : u.insertedRows) {
        if (row.section >= fresh.size() || row.row >= fresh[row.section].rowHeights.size()) {
            throw std::logic_error("UITableView: a row to insert is out of range");
        }
    }
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        // A deleted section has no new count to compare, and a reloaded one may have any.
        if (!sections[s] || u.reloadedSections.count(s) > 0) {
            continue;
        }
        const auto [deletedFrom, deletedTo] = rowsOf(u.deletedRows, s);
        const auto [insertedFrom, insertedTo] = rowsOf(u.insertedRows, *sections[s]);
        // Five rows with two deleted and one inserted must now be four. The deleted rows are
        // distinct and in range, so the subtraction cannot go below zero.
        const auto expected = sections_[s].rowHeights.size() - std::distance(deletedFrom, deletedTo) +
                              std::distance(insertedFrom, insertedTo);
        if (fresh[*sections[s]].rowHeights.size() != expected) {
            throw std::logic_error("UITableView: the number of rows in section " + std::to_string(*sections[s]) +
                                   " does not match the changes");
        }
    }
}

// Finds where an old row stands after the batch. An empty result means that its cell cannot be
// kept.
std::optional<NSIndexPath> UITableView::movedRow(const Updates& u, NSIndexPath old, const SectionMap& sections) const {
    if (old.section >= sections.size() || !sections[old.section] || u.reloadedSections.count(old.section) > 0 ||
        u.deletedRows.count(old) > 0 || u.reloadedRows.count(old) > 0) {
        return std::nullopt;
    }
    const auto [deletedFrom, deletedTo] = rowsOf(u.deletedRows, old.section);
    // Takes off the deleted rows above this one; the row itself is not among them, as that was
    // tested before.
    std::size_t row = old.row - static_cast<std::size_t>(std::distance(deletedFrom, u.deletedRows.lower_bound(old)));
    const auto [insertedFrom, insertedTo] = rowsOf(u.insertedRows, *sections[old.section]);
    // Goes through the insertions in ascending order and compares with the growing number. Old row
    // 5 with 1 and 2 deleted is 3; insertions at 0 and 4 make it 4 and then 5. The one at 4 counts
    // just because the one at 0 had already moved the row.
    for (auto it = insertedFrom; it != insertedTo && it->row <= row; ++it) {
        ++row;
    }
    return NSIndexPath{*sections[old.section], row};
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    return reusable_.take(identifier);
}

// Clears the selection and the delete button, so that the row which gets this cell next does not
// inherit them.
void UITableView::enqueue(std::shared_ptr<UITableViewCell> cell) {
    cell->setSelected(false, false);
    cell->hideDeleteConfirmation();
    // A row that goes takes its revealed button along: the next tap is a tap again.
    if (swiped_.lock() == cell) {
        swiped_.reset();
    }
    reusable_.put(std::move(cell));
}

// The count from the last load, which may differ from the data source's present one until the
// table is told of the change. An unknown section has 0 rows.
std::size_t UITableView::numberOfRowsInSection(std::size_t section) const {
    return section < sections_.size() ? sections_[section].rowHeights.size() : 0;
}

CGRect UITableView::rectForHeaderInSection(std::size_t section) const {
    if (section >= sections_.size()) {
        return CGRectZero;
    }
    return CGRectMake(0, sections_[section].top, frame().size.width, sections_[section].headerHeight);
}

CGRect UITableView::rectForFooterInSection(std::size_t section) const {
    if (section >= sections_.size()) {
        return CGRectZero;
    }
    const Section& at = sections_[section];
    return CGRectMake(0, at.rowsTop() + at.rowsHeight(), frame().size.width, at.footerHeight);
}

// An index path out of range gives the zero rectangle, not an error.
CGRect UITableView::rectForRowAtIndexPath(NSIndexPath indexPath) const {
    if (indexPath.section >= sections_.size() || indexPath.row >= sections_[indexPath.section].rowHeights.size()) {
        return CGRectZero;
    }
    const Section& section = sections_[indexPath.section];
    const double height = section.rowHeights[indexPath.row];
    // Ends are stored, so the start is the end less the height: with ends 44, 104 and 148, row 1
    // starts 104 - 60 = 44 below the top of the rows.
    const double y = section.rowsTop() + section.rowEnds[indexPath.row] - height;
    return CGRectMake(0, y, frame().size.width, height);
}

// Gives the sections that meet the band as a first and a one-past-last index, by two binary
// searches over the ascending positions. Merely touching does not count: with sections at 0 to
// 200, 200 to 500 and 500 to 600, the band 200 to 500 gives 1 and 2, which is section 1 alone.
std::pair<std::size_t, std::size_t> UITableView::sectionsWithin(double top, double bottom) const {
    const auto first = std::upper_bound(sections_.begin(), sections_.end(), top,
                                        [](double y, const Section& section) { return y < section.bottom(); });
    const auto last = std::lower_bound(first, sections_.end(), bottom,
                                       [](const Section& section, double y) { return section.top < y; });
    return {static_cast<std::size_t>(first - sections_.begin()), static_cast<std::size_t>(last - sections_.begin())};
}

// Does the same for the rows of one section. The first row is found by binary search and the last
// by walking on, which costs just the rows in sight. With ends 44, 104 and 148, a band from 50 to
// 104 below the rows' top gives 1 and 2, so row 1 alone.
std::pair<std::size_t, std::size_t> UITableView::rowsWithin(const Section& section, double top, double bottom) const {
    const double from = top - section.rowsTop();
    const double to = bottom - section.rowsTop();
    const auto first = std::upper_bound(section.rowEnds.begin(), section.rowEnds.end(), from);
    // A row starts where the one above it ends; the band must reach past that start.
    std::size_t last = static_cast<std::size_t>(first - section.rowEnds.begin());
    while (last < section.rowEnds.size() && section.rowEnds[last] - section.rowHeights[last] < to) {
        ++last;
    }
    return {static_cast<std::size_t>(first - section.rowEnds.begin()), last};
}

// Brings the cells in line with the visible bounds: measure what is in sight, give back what left,
// fetch what is missing. Cells that stay in sight are not asked for again.
void UITableView::layoutVisibleRows() {
    if (measuringInSight_) {
        return;
    }
    // New heights shift the rows under them, so the cells already shown move too.
    if (measureRowsInSight()) {
        for (auto& [indexPath, cell] : visible_) {
            cell->setFrame(rectForRowAtIndexPath(indexPath));
        }
    }
    // Taken after measuring, which may have changed the offset.
    const CGRect visible = bounds();
    // Cells out of sight are given back before new ones are asked for, so the data source can
    // reuse them in this same pass.
    visible_.dropOutside(
        visible, [this](NSIndexPath indexPath) { return rectForRowAtIndexPath(indexPath); },
        [this](std::shared_ptr<UITableViewCell> cell) { enqueue(std::move(cell)); });
    if (!dataSource_) {
        return;
    }
    const double top = CGRectGetMinY(visible);
    const double bottom = CGRectGetMaxY(visible);
    const auto [firstSection, lastSection] = sectionsWithin(top, bottom);
    for (std::size_t s = firstSection; s < lastSection; ++s) {
        const auto [firstRow, lastRow] = rowsWithin(sections_[s], top, bottom);
        for (std::size_t r = firstRow; r < lastRow; ++r) {
            const NSIndexPath indexPath{s, r};
            const CGRect rect = rectForRowAtIndexPath(indexPath);
            if (!CGRectIntersectsRect(rect, visible) || visible_.count(indexPath) > 0) {
                continue;
            }
            std::shared_ptr<UITableViewCell> cell = dataSource_->tableViewCellForRowAtIndexPath(this, indexPath);
            // The row stays blank and is asked for again at the next layout, as it is not recorded
            // as shown.
            if (!cell) {
                continue;
            }
            cell->setFrame(rect);
            // The cell may come from another row, so selection, editing and inset are set from the
            // table's own state each time.
            cell->setSelected(selected_ == indexPath, false);
            cell->setEditing(editing_, false);
            cell->setTableSeparatorInset(separatorInset);
            // The delegate comes after the table's settings, so what it changes on the cell
            // stands.
            if (delegate_) {
                delegate_->tableViewWillDisplayCellForRowAtIndexPath(this, cell.get(), indexPath);
            }
            addSubview(cell);
            visible_[indexPath] = std::move(cell);
        }
    }
    layoutSectionViews(visible);
}

// Adds the headers and footers that came into sight. Unlike cells they are not given back when
// they scroll away, but stay until a reload or the end of a batch.
void UITableView::layoutSectionViews(const CGRect& visible) {
    const auto [first, last] = sectionsWithin(CGRectGetMinY(visible), CGRectGetMaxY(visible));
    for (std::size_t s = first; s < last; ++s) {
        showSectionView(headers_, s, rectForHeaderInSection(s), visible,
                        [&] { return delegate_ ? delegate_->tableViewViewForHeaderInSection(this, s) : nullptr; },
                        sections_[s].headerTitle);
        showSectionView(footers_, s, rectForFooterInSection(s), visible,
                        [&] { return delegate_ ? delegate_->tableViewViewForFooterInSection(this, s) : nullptr; },
                        sections_[s].footerTitle);
    }
}

void UITableView::showSectionView(SectionViews& shown, std::size_t section, const CGRect& rect, const CGRect& visible,
                                  const std::function<std::shared_ptr<UIView>()>& delegateView,
                                  const std::optional<std::string>& title) {
    // Tested before the delegate is asked, so it does not build a view that is already there or
    // has no height to show in.
    if (rect.size.height <= 0 || !CGRectIntersectsRect(rect, visible) || shown.count(section) > 0) {
        return;
    }
    std::shared_ptr<UIView> view = delegateView();
    // The delegate's view goes before the title; with neither, the space stays empty.
    if (!view && title) {
        auto label = std::make_shared<UILabel>();
        label->setText(*title);
        view = label;
    }
    if (view) {
        view->setFrame(rect);
        addSubview(view);
        shown[section] = std::move(view);
    }
}

UITableViewCell* UITableView::cellForRowAtIndexPath(NSIndexPath indexPath) const {
    return visible_.cellAt(indexPath);
}

std::vector<UITableViewCell*> UITableView::visibleCells() const {
    return visible_.cells();
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
    return visible_.indexPaths();
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
    return visible_.indexPathOf(cell);
}

namespace {

// Null for a section whose view has not been shown since the last reload or batch.
UIView* shownView(const std::map<std::size_t, std::shared_ptr<UIView>>& shown, std::size_t section) {
    const auto found = shown.find(section);
    return found == shown.end() ? nullptr : found->second.get();
}

}  // namespace

UIView* UITableView::headerViewForSection(std::size_t section) const { return shownView(headers_, section); }

UIView* UITableView::footerViewForSection(std::size_t section) const { return shownView(footers_, section); }

void UITableView::scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated) {
    const double height = frame().size.height;
    // A row with its estimate is measured first, and so are the rows above it that the scroll
    // brings into sight. Rows of another section that come into sight with it may still move
    // it as they are measured: it is scrolled to again until it stays.
    constexpr int kTries = 4;
    for (int tries = 0; tries < kTries; ++tries) {
        // For the top position just the row itself is measured, since what lies above it stays out
        // of sight; otherwise up to a view's height of rows is needed.
        if (measureRowAndAbove(indexPath,
                               position == UITableViewScrollPosition::Top ? 0 : height)) {
            measure();
        }
        const CGRect row = rectForRowAtIndexPath(indexPath);
        double y = row.origin.y;
        // A row at 1000, 44 high, in a view 400 high goes to 822 for the middle and 644 for the
        // bottom, before scrollToY limits it to the content.
        if (position == UITableViewScrollPosition::Middle) {
            y -= (height - row.size.height) / 2;
        } else if (position == UITableViewScrollPosition::Bottom) {
            y -= height - row.size.height;
        }
        scrollToY(y, animated);
        // The scroll may have measured more rows on the way; if the row did not move, the offset
        // is right.
        if (rectForRowAtIndexPath(indexPath) == row) {
            return;
        }
    }
}

// Measures the row and then those above it in its section until their heights reach `reach`. With
// a reach of 400 and rows of 44, that is the row and nine above it. When it returns true, the
// caller must run measure.
bool UITableView::measureRowAndAbove(NSIndexPath indexPath, double reach) {
    if (indexPath.section >= sections_.size() ||
        indexPath.row >= sections_[indexPath.section].rowHeights.size()) {
        return false;
    }
    const Section& section = sections_[indexPath.section];
    bool changed = measureRow(indexPath);
    double above = section.rowHeights[indexPath.row];
    // Counts from one above the index it uses, so the unsigned number stops at row 0 without
    // wrapping.
    for (std::size_t r = indexPath.row; r > 0 && above < reach; --r) {
        changed = measureRow(NSIndexPath{indexPath.section, r - 1}) || changed;
        above += section.rowHeights[r - 1];
    }
    return changed;
}

void UITableView::scrollToY(double y, bool animated) {
    // Content shorter than the view gives 0, so the clamp below gets a valid range and the table
    // stays at its top.
    const double maxY = std::max(0.0, contentSize().height - frame().size.height);
    setContentOffsetAnimated(CGPointMake(contentOffset().x, std::clamp(y, 0.0, maxY)), animated);
}

// The data source picks the section for the title. The result tells whether the tap was taken, so
// it is true even if no section was found and nothing scrolls.
bool UITableView::tapSectionIndexTitleAtIndex(std::size_t index) {
    if (!isUserInteractionEnabled() || index >= sectionIndexTitles_.size() || !dataSource_ || sections_.empty()) {
        return false;
    }
    const std::size_t section =
        dataSource_->tableViewSectionForSectionIndexTitleAtIndex(this, sectionIndexTitles_[index], index);
    if (section != kSectionNotFound) {
        // An answer past the end goes to the last section: 7 in a table of three sections becomes
        // 2.
        scrollToY(sections_[std::min(section, sections_.size() - 1)].top, false);
    }
    return true;
}

// The titles stand one under another, centred on the table's height, in a strip along the
// right edge.
std::vector<CGRect> UITableView::sectionIndexTitleFrames() const {
    constexpr double kIndexWidth = 15;
    constexpr double kIndexLineHeight = 14;
    const CGSize size = bounds().size;
    // 26 titles take 364, so in a table 600 high they start at 118. In one 260 high they are
    // squeezed to lines of 10.
    const double height = std::min(size.height, kIndexLineHeight * static_cast<double>(sectionIndexTitles_.size()));
    const double line = sectionIndexTitles_.empty() ? 0 : height / static_cast<double>(sectionIndexTitles_.size());
    std::vector<CGRect> frames;
    double y = (size.height - height) / 2;
    for (std::size_t index = 0; index < sectionIndexTitles_.size(); ++index, y += line) {
        frames.push_back(CGRectMake(size.width - kIndexWidth, y, kIndexWidth, line));
    }
    return frames;
}

// Moves the selection without telling the delegate; an empty index path clears it. Rows out of
// sight have no cell to change and get their state from selected_ when they are laid out.
void UITableView::selectRowAtIndexPath(std::optional<NSIndexPath> indexPath, bool animated) {
    if (selected_) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(*selected_)) {
            cell->setSelected(false, animated);
        }
    }
    selected_ = indexPath;
    if (selected_) {
        if (UITableViewCell* cell = cellForRowAtIndexPath(*selected_)) {
            cell->setSelected(true, animated);
        }
    }
}

void UITableView::deselectRowAtIndexPath(NSIndexPath indexPath, bool animated) {
    // Asking for a row that is not the selected one leaves the selection alone.
    if (selected_ == indexPath) {
        selectRowAtIndexPath(std::nullopt, animated);
    }
}

bool UITableView::tapRowAtIndexPath(NSIndexPath indexPath) {
    if (!isUserInteractionEnabled() || indexPath.section >= sections_.size() ||
        indexPath.row >= sections_[indexPath.section].rowHeights.size()) {
        return false;
    }
    // While a delete button is revealed, a tap on any row just puts it away: nothing is selected,
    // yet the tap counts as taken.
    if (!swiped_.expired()) {
        hideDeleteConfirmation();
        return true;
    }
    // Selected before the delegate hears of it, so the delegate can deselect the row again in its
    // call.
    selectRowAtIndexPath(indexPath, false);
    if (delegate_) {
        delegate_->tableViewDidSelectRowAtIndexPath(this, indexPath);
    }
    return true;
}

// Puts a swiped row back first, as swiping is refused while editing. Rows that appear later take
// the mode from editing_.
void UITableView::setEditing(bool editing, bool animated) {
    hideDeleteConfirmation();
    editing_ = editing;
    for (auto& [indexPath, cell] : visible_) {
        cell->setEditing(editing, animated);
    }
}

// Reveals the delete button on a row in sight, if the data source lets it be edited and the
// delegate, when there is one, gives it the delete style.
bool UITableView::swipeRowAtIndexPath(NSIndexPath indexPath) {
    const auto found = visible_.find(indexPath);
    if (!isUserInteractionEnabled() || editing_ || found == visible_.end() || !dataSource_ ||
        !dataSource_->tableViewCanEditRowAtIndexPath(this, indexPath)) {
        return false;
    }
    if (delegate_ && delegate_->tableViewEditingStyleForRowAtIndexPath(this, indexPath) !=
                         UITableViewCellEditingStyle::Delete) {
        return false;
    }
    // At most one row has its button out at a time.
    hideDeleteConfirmation();
    const std::string title =
        (delegate_ ? delegate_->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath)
                   : std::nullopt)
            .value_or("Delete");
    const UITableViewCell* cell = found->second.get();
    // The action remembers the cell and not the index path, because rows may move between the
    // swipe and the tap on the button.
    found->second->showDeleteConfirmation(title, [this, cell](UIControl*) { commitDeletion(cell); });
    swiped_ = found->second;
    return true;
}

void UITableView::hideDeleteConfirmation() {
    // The weak reference does not keep the cell alive; if it is gone, there is just the reference
    // to clear.
    if (auto cell = swiped_.lock()) {
        cell->hideDeleteConfirmation();
    }
    swiped_.reset();
}

// Looks up where the cell stands now and does nothing more if it is no longer shown. The table
// removes no row here: the data source must change its data and then report the deletion.
void UITableView::commitDeletion(const UITableViewCell* cell) {
    const std::optional<NSIndexPath> indexPath = indexPathForCell(cell);
    hideDeleteConfirmation();
    if (indexPath && dataSource_) {
        dataSource_->tableViewCommitEditingStyleForRowAtIndexPath(this, UITableViewCellEditingStyle::Delete, *indexPath);
    }
}

}  // namespace quelto
