#include "ui/UITableView.h"

#include <algorithm>

#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame),
      sectionHeaderHeight(style == UITableViewStyle::Plain ? 22 : 10),
      sectionFooterHeight(style == UITableViewStyle::Plain ? 22 : 10),
      style_(style) {}

void UITableView::setDelegate(UITableViewDelegate* delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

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
    const bool resized = frame.size != UIScrollView::frame().size;
    UIScrollView::setFrame(frame);
    if (resized) {
        layoutVisibleRows();
    }
}

double UITableView::defaultHeaderHeight(std::size_t /*section*/, bool hasHeader) const {
    return hasHeader || style_ == UITableViewStyle::Grouped ? sectionHeaderHeight : 0;
}

void UITableView::measure() {
    double y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        Section& section = sections_[s];
        section.top = y;
        section.rowEnds.resize(section.rowHeights.size());
        double end = 0;
        for (std::size_t r = 0; r < section.rowHeights.size(); ++r) {
            end += section.rowHeights[r];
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
    setContentSize(CGSizeMake(frame().size.width, y));
}

void UITableView::reloadData() {
    for (auto& [indexPath, cell] : std::exchange(visible_, {})) {
        enqueue(std::move(cell));
    }
    for (auto* shown : {&headers_, &footers_}) {
        for (auto& [section, view] : std::exchange(*shown, {})) {
            view->removeFromSuperview();
        }
    }
    sections_.clear();
    selected_.reset();
    const std::size_t count = dataSource_ ? dataSource_->numberOfSectionsInTableView(this) : 0;
    for (std::size_t s = 0; s < count; ++s) {
        Section section;
        section.headerTitle = dataSource_->tableViewTitleForHeaderInSection(this, s);
        section.footerTitle = dataSource_->tableViewTitleForFooterInSection(this, s);
        const bool hasHeader = section.headerTitle.has_value();
        const bool hasFooter = section.footerTitle.has_value();
        section.headerHeight = delegate_ ? delegate_->tableViewHeightForHeaderInSection(this, s)
                                                .value_or(defaultHeaderHeight(s, hasHeader))
                                         : defaultHeaderHeight(s, hasHeader);
        const double footerDefault = hasFooter || style_ == UITableViewStyle::Grouped ? sectionFooterHeight : 0;
        section.footerHeight =
            delegate_ ? delegate_->tableViewHeightForFooterInSection(this, s).value_or(footerDefault) : footerDefault;
        const std::size_t rows = dataSource_->tableViewNumberOfRowsInSection(this, s);
        for (std::size_t r = 0; r < rows; ++r) {
            const NSIndexPath indexPath{s, r};
            section.rowHeights.push_back(
                delegate_ ? delegate_->tableViewHeightForRowAtIndexPath(this, indexPath).value_or(rowHeight) : rowHeight);
        }
        sections_.push_back(std::move(section));
    }
    sectionIndexTitles_ = dataSource_ ? dataSource_->sectionIndexTitlesForTableView(this) : std::vector<std::string>{};
    measure();
    layoutVisibleRows();
    didReloadContent();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& /*indexPaths*/, bool /*animated*/) {
    reloadData();
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto found = reusable_.find(identifier);
    if (found == reusable_.end() || found->second.empty()) {
        return nullptr;
    }
    std::shared_ptr<UITableViewCell> cell = std::move(found->second.back());
    found->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void UITableView::enqueue(std::shared_ptr<UITableViewCell> cell) {
    cell->removeFromSuperview();
    cell->setSelected(false, false);
    if (!cell->reuseIdentifier().empty()) {
        reusable_[cell->reuseIdentifier()].push_back(std::move(cell));
    }
}

std::size_t UITableView::numberOfRowsInSection(std::size_t section) const {
    return section < sections_.size() ? sections_[section].rowHeights.size() : 0;
}

CGRect UITableView::headerRect(std::size_t section) const {
    return CGRectMake(0, sections_[section].top, frame().size.width, sections_[section].headerHeight);
}

CGRect UITableView::footerRect(std::size_t section) const {
    const Section& at = sections_[section];
    return CGRectMake(0, at.rowsTop() + at.rowsHeight(), frame().size.width, at.footerHeight);
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath indexPath) const {
    if (indexPath.section >= sections_.size() || indexPath.row >= sections_[indexPath.section].rowHeights.size()) {
        return CGRectZero;
    }
    const Section& section = sections_[indexPath.section];
    const double height = section.rowHeights[indexPath.row];
    const double y = section.rowsTop() + section.rowEnds[indexPath.row] - height;
    return CGRectMake(0, y, frame().size.width, height);
}

std::pair<std::size_t, std::size_t> UITableView::sectionsWithin(double top, double bottom) const {
    const auto first = std::upper_bound(sections_.begin(), sections_.end(), top,
                                        [](double y, const Section& section) { return y < section.bottom(); });
    const auto last = std::lower_bound(first, sections_.end(), bottom,
                                       [](const Section& section, double y) { return section.top < y; });
    return {static_cast<std::size_t>(first - sections_.begin()), static_cast<std::size_t>(last - sections_.begin())};
}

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

void UITableView::layoutVisibleRows() {
    const CGRect visible = bounds();
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (CGRectIntersectsRect(rectForRowAtIndexPath(it->first), visible)) {
            ++it;
        } else {
            enqueue(std::move(it->second));
            it = visible_.erase(it);
        }
    }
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
            if (!cell) {
                continue;
            }
            cell->setFrame(rect);
            cell->setSelected(selected_ == indexPath, false);
            if (delegate_) {
                delegate_->tableViewWillDisplayCellForRowAtIndexPath(this, cell.get(), indexPath);
            }
            addSubview(cell);
            visible_[indexPath] = std::move(cell);
        }
    }
    layoutSectionViews(visible);
}

void UITableView::layoutSectionViews(const CGRect& visible) {
    const auto [first, last] = sectionsWithin(CGRectGetMinY(visible), CGRectGetMaxY(visible));
    for (std::size_t s = first; s < last; ++s) {
        showSectionView(headers_, s, headerRect(s), visible,
                        [&] { return delegate_ ? delegate_->tableViewViewForHeaderInSection(this, s) : nullptr; },
                        sections_[s].headerTitle);
        showSectionView(footers_, s, footerRect(s), visible,
                        [&] { return delegate_ ? delegate_->tableViewViewForFooterInSection(this, s) : nullptr; },
                        sections_[s].footerTitle);
    }
}

void UITableView::showSectionView(SectionViews& shown, std::size_t section, const CGRect& rect, const CGRect& visible,
                                  const std::function<std::shared_ptr<UIView>()>& delegateView,
                                  const std::optional<std::string>& title) {
    if (rect.size.height <= 0 || !CGRectIntersectsRect(rect, visible) || shown.count(section) > 0) {
        return;
    }
    std::shared_ptr<UIView> view = delegateView();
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
    const auto found = visible_.find(indexPath);
    return found == visible_.end() ? nullptr : found->second.get();
}

std::vector<UITableViewCell*> UITableView::visibleCells() const {
    std::vector<UITableViewCell*> cells;
    for (const auto& [indexPath, cell] : visible_) {
        cells.push_back(cell.get());
    }
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
    std::vector<NSIndexPath> paths;
    for (const auto& [indexPath, cell] : visible_) {
        paths.push_back(indexPath);
    }
    return paths;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
    for (const auto& [indexPath, held] : visible_) {
        if (held.get() == cell) {
            return indexPath;
        }
    }
    return std::nullopt;
}

namespace {

UIView* shownView(const std::map<std::size_t, std::shared_ptr<UIView>>& shown, std::size_t section) {
    const auto found = shown.find(section);
    return found == shown.end() ? nullptr : found->second.get();
}

}  // namespace

UIView* UITableView::headerViewForSection(std::size_t section) const { return shownView(headers_, section); }

UIView* UITableView::footerViewForSection(std::size_t section) const { return shownView(footers_, section); }

void UITableView::scrollToRowAtIndexPath(NSIndexPath indexPath, UITableViewScrollPosition position, bool animated) {
    const CGRect row = rectForRowAtIndexPath(indexPath);
    const double height = frame().size.height;
    double y = row.origin.y;
    if (position == UITableViewScrollPosition::Middle) {
        y -= (height - row.size.height) / 2;
    } else if (position == UITableViewScrollPosition::Bottom) {
        y -= height - row.size.height;
    }
    const double maxY = std::max(0.0, contentSize().height - height);
    setContentOffsetAnimated(CGPointMake(contentOffset().x, std::clamp(y, 0.0, maxY)), animated);
}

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
    if (selected_ == indexPath) {
        selectRowAtIndexPath(std::nullopt, animated);
    }
}

bool UITableView::tapRowAtIndexPath(NSIndexPath indexPath) {
    if (!isUserInteractionEnabled() || indexPath.section >= sections_.size() ||
        indexPath.row >= sections_[indexPath.section].rowHeights.size()) {
        return false;
    }
    selectRowAtIndexPath(indexPath, false);
    if (delegate_) {
        delegate_->tableViewDidSelectRowAtIndexPath(this, indexPath);
    }
    return true;
}

}  // namespace quelto
