/*
 * Drives the chooser from two lists: the contacts manager's groups, read again in each table
 * callback, and selectGroupArray_, which taps edit and saveAction hands on. viewDidLoad builds the
 * bar and the table, then triggers the pull to refresh, whose handler asks the server and reloads
 * the rows. The ticks are not stored with the groups: they are worked out from the selection
 * whenever a cell is filled.
 */
#include "editors/PermissionViewController.h"

#include <algorithm>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "editors/PermissionCell.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "people/QVContactsManager.h"
#include "ui/EmptyDataSetView.h"
#include "ui/NSAttributedString.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

// A group without the flag counts as a friend group, so it is matched by id and can be chosen
// along with others.
bool isBuiltInAudience(const QVGroup& group) { return group.group_private.value_or(false); }

}  // namespace

// The kinds are compared first, so a friend group that happens to have the same name as a built-in
// audience still doesn't match it.
bool PermissionViewController::groupsMatch(const QVGroup& row, const QVGroup& chosen) {
    if (isBuiltInAudience(row) != isBuiltInAudience(chosen)) {
        return false;
    }
    return isBuiltInAudience(row) ? row.group_name.get() == chosen.group_name.get() : row.id == chosen.id;
}

// Null entries in the selection are passed over, and an empty selection gives false.
bool PermissionViewController::getGroupSelect(const QVGroup& group) const {
    return std::any_of(selectGroupArray_.begin(), selectGroupArray_.end(),
                       [&](const auto& chosen) { return chosen && groupsMatch(group, *chosen); });
}

void PermissionViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The table's frame already starts below the title bar, so an automatic inset would push the
    // rows down a second time.
    automaticallyAdjustsScrollViewInsets = false;
    setupNav();
    setupTableView();
    // This comes last because setupTableView is what sets pullToRefreshView_.
    pullToRefreshView_->triggerRefresh();
}

void PermissionViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("POST_PERMISSION_TITLE"));
    const double width = bar->frame().size.width;
    // Both buttons start 24 points down and reach the bar's bottom edge.
    const double side = kTitleBarHeight - 24;
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, side, side), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    const std::string save = NSLocalizedString("POST_PERMISSION_SAVE");
    // The button is 10 points wider than its measured text and ends 10 points from the right edge:
    // a text 40 wide gives a button of 50 that starts at width - 60.
    const double saveWidth = QVUtils::computeTextSize(save, UIFont::systemFontOfSize(15), CGSizeMake(width, side)).width + 10;
    saveButton_ = QVUtils::insertTextBtn(CGRectMake(width - saveWidth - 10, 24, saveWidth, side), save, bar);
    saveButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    saveButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    saveButton_->addTarget(this, &PermissionViewController::saveAction, UIControlEventTouchUpInside);
}

void PermissionViewController::setupTableView() {
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight),
                                       UITableViewStyle::Plain, view());
    tableView_->setBackgroundColor(UIColor::whiteColor());
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;  // the rows draw their lines
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    EmptyDataSetView::attach(tableView_.get(), this, this);
    // The controller owns the table, so the handler holds it weakly and doesn't keep it alive.
    // weak_from_this gives an empty pointer unless a shared_ptr already owns the controller, and
    // then a pull would do nothing; so this setup can't move to the constructor.
    pullToRefreshView_ = PullToRefreshView::attach(tableView_.get(), [weak = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<PermissionViewController>(weak.lock())) {
            self->refreshGroups();
        }
    });
    pullToRefreshView_->setTextColor(QVColors::kAppGreen);
    pullToRefreshView_->setArrowColor(QVColors::kAppGreen);
    pullToRefreshView_->setTitle(NSLocalizedString("PULL_REFRESH_TRIGGER"), PullToRefreshView::State::Triggered);
    pullToRefreshView_->setTitle(NSLocalizedString("PULL_REFRESH_ING"), PullToRefreshView::State::Loading);
    pullToRefreshView_->setTitle(NSLocalizedString("PULL_REFRESH_STOP"), PullToRefreshView::State::Stopped);
    tableView_->reloadData();
}

// Whatever the answer, the list shows the groups known now.
void PermissionViewController::refreshGroups() {
    // The weak pointer lets an answer that comes after the screen is gone be dropped. The success
    // flag is ignored on purpose of the flow: the refresh view has to stop after a failure too.
    QVContactsManager::sharedInstance().requestFriendsGroupFromServer([weak = weak_from_this()](bool) {
        if (const auto self = std::static_pointer_cast<PermissionViewController>(weak.lock())) {
            self->pullToRefreshView_->stopAnimating();
            self->tableView_->reloadData();
        }
    });
}

// Gives null for a row past the end. The groups are fetched anew on each call and may have become
// fewer since the table counted its rows, so callers have to check the result.
std::shared_ptr<QVGroup> PermissionViewController::groupAtRow(std::size_t row) const {
    const Groups groups = QVContactsManager::sharedInstance().getFriendsGroups();
    return row < groups.size() ? groups[row] : nullptr;
}

void PermissionViewController::saveAction() {
    // A refused save returns before the handle runs and leaves the screen open, so the user can
    // still choose.
    if (selectGroupArray_.empty()) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("POST_PERMISSION_NO_SELECT"));
        return;
    }
    // The handle is optional, and without one the screen still closes. It gets a reference to this
    // controller's own list, so a receiver that wants to keep the groups has to copy them.
    if (resultHandle_) {
        resultHandle_(selectGroupArray_);
    }
    QVViewController::cancelAction();
}

// The table.

std::size_t PermissionViewController::tableViewNumberOfRowsInSection(UITableView* /*tableView*/,
                                                                     std::size_t /*section*/) {
    return QVContactsManager::sharedInstance().getFriendsGroups().size();
}

std::shared_ptr<UITableViewCell> PermissionViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                          NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<PermissionCell>(
        tableView->dequeueReusableCellWithIdentifier(PermissionCell::kIdentifier));
    if (!cell) {
        cell = std::make_shared<PermissionCell>();
    }
    // Both setters run even when the group is null, which clears the tick and name of the row's
    // earlier use.
    const std::shared_ptr<QVGroup> group = groupAtRow(indexPath.row);
    cell->setGroup(group);
    cell->setGroupSelected(group && getGroupSelect(*group));
    return cell;
}

std::optional<double> PermissionViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                 NSIndexPath /*indexPath*/) {
    return PermissionCell::kRowHeight;
}

// A tap on a chosen row takes it out of the selection; a tap on another row adds it under the rule
// for its kind. The table's cells follow the selection, so each branch changes the selection first
// and the display after it.
void PermissionViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const std::shared_ptr<QVGroup> group = groupAtRow(indexPath.row);
    if (!group) {
        return;
    }
    if (getGroupSelect(*group)) {
        // All matching entries go, not just the first, so a group listed twice can't stay chosen
        // after the tap. Null entries go with them. The selection may end up empty, which
        // saveAction then refuses.
        std::erase_if(selectGroupArray_, [&](const auto& chosen) { return !chosen || groupsMatch(*group, *chosen); });
        // Taking out a choice doesn't alter the other choices, so updating this one cell is
        // enough; if the table returns no cell for the row, there is nothing to update.
        if (auto* cell = dynamic_cast<PermissionCell*>(tableView->cellForRowAtIndexPath(indexPath))) {
            cell->setGroupSelected(false);
        }
        return;
    }
    // Take a built-in audience P and friend groups A and B. From {P}, tapping A gives {A}, tapping
    // B then gives {A, B}, and tapping P gives {P} again.
    if (isBuiltInAudience(*group)) {
        selectGroupArray_ = {group};
    } else {
        std::erase_if(selectGroupArray_, [](const auto& chosen) { return !chosen || isBuiltInAudience(*chosen); });
        selectGroupArray_.push_back(group);
    }
    // The new choice may have pushed out others, so the ticks of other rows can change as well.
    tableView->reloadData();
}

// The empty list.

std::shared_ptr<UIImage> PermissionViewController::imageForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return UIImage::imageNamed("empty_list");
}

std::optional<NSAttributedString> PermissionViewController::titleForEmptyDataSet(UIScrollView* /*scrollView*/) {
    TextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(15);
    attributes.foregroundColor = QVColors::kLightGrey;
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return NSAttributedString(NSLocalizedString("FRIEND_NO_GROUP"), attributes);
}

std::optional<UIColor> PermissionViewController::backgroundColorForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return UIColor::whiteColor();
}

bool PermissionViewController::emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) {
    // This reads the same list as the row count, so the empty picture and the rows can't both be
    // called for by one state of the list.
    return QVContactsManager::sharedInstance().getFriendsGroups().empty();
}

}  // namespace quelto
