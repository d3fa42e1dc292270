/*
 * Shows the people manager's pending requests in a table and works on a copy of them,
 * newFriendsArray_, which is taken again at each reload and each row count. A refresh only starts
 * the fetch; its answer stops the animation and passes the outcome on, while the rows change when
 * the observer of the request count calls reloadTableView. Approving goes the same way: the
 * manager is asked, and the list waits for the count.
 */
#include "people/NewFriendViewController.h"

#include "BaseUI-Kit/OnMainWhileAlive.h"
#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/QVListTable.h"
#include "BaseUI-Kit/QVPullToRefresh.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "people/AddFriendViewController.h"
#include "people/FriendPendingStatusCell.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

// Shared by the screen, the refresh view and the empty list, so that they join without a visible
// edge.
constexpr UIColor kNewFriendsGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace

std::weak_ptr<NewFriendViewController> NewFriendViewController::weakSelf() {
    // A shared_ptr must already own the screen, or shared_from_this throws; this rules out a call
    // from the constructor.
    return std::static_pointer_cast<NewFriendViewController>(shared_from_this());
}

void NewFriendViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kNewFriendsGrey);
    newFriendsArray_ = QVContactsManager::sharedInstance().getPendingFriends();
    setupNav();
    setupTableView();
    // The observer must be in place before the refresh below, or a count set by a quick answer
    // would go unseen and the rows would stay old.
    setupKVO();
    // Every opening fetches the requests.
    pullToRefreshView_->triggerRefresh();
}

void NewFriendViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("FRIEND_NEW_FRIEND"));
    insertBackButton(bar);
    plusBtn_ = insertAddButton(bar, [this] { plusAction(); });
}

void NewFriendViewController::setupTableView() {
    tableView_ = QVListTable::insert(view(), kTitleBarHeight, FriendStatusCell::kUserRowHeight, this, this);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    EmptyDataSetView::attach(tableView_.get(), this, this);
    // Called once per list fetched; the rows follow the request count, not the fetch.
    pullToRefreshView_ = QVPullToRefresh::attach(
        tableView_.get(),
        [weak = weakSelf()] {
            // Both the pull and its answer hold the screen weakly, so a running fetch does not
            // keep a closed screen alive. If the screen is gone when the answer comes, the answer
            // is dropped without a message.
            QVContactsManager::sharedInstance().requestFriendsPendingFromServer([weak](const RestRule::Outcome& outcome) {
                if (auto self = weak.lock()) {
                    self->stopPullToRefreshAnimation();
                    QVListLook::tellUnreadList(outcome);
                }
            });
        },
        kNewFriendsGrey);
    // Needs tableView_, and gives the table its rows and background from the requests already
    // held, before an answer arrives.
    reloadTableView();
}

// The manager sets the count after every change of its requests, also when the number stays.
void NewFriendViewController::setupKVO() {
    base_cleanKVO();
    base_setupKVO();
    // The new count itself is ignored; it only signals a change, and reloadTableView reads the
    // list from the manager.
    kvoController()->observe<std::int64_t>(
        QVContactsManager::sharedInstance().pendingFriendCount, [weak = weakSelf()](const std::int64_t&) {
            onMainWhileAlive<NewFriendViewController>(
                weak, [](NewFriendViewController& screen) { screen.reloadTableView(); });
        });
}

void NewFriendViewController::reloadTableView() {
    newFriendsArray_ = QVContactsManager::sharedInstance().getPendingFriends();
    // Decided from the copy just taken, so colour and rows agree: grey behind the empty list,
    // white behind rows.
    const UIColor background = newFriendsArray_.empty() ? kNewFriendsGrey : UIColor::whiteColor();
    view()->setBackgroundColor(background);
    tableView_->setBackgroundColor(background);
    tableView_->reloadData();
}

void NewFriendViewController::stopPullToRefreshAnimation() {
    pullToRefreshView_->stopAnimating();
}

// --- Actions ---

void NewFriendViewController::cancelAction() {
    base_cleanKVO();
    QVViewController::cancelAction();
}

void NewFriendViewController::plusAction() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<AddFriendViewController>(), true);
    }
}

// The manager drops an approved request and sets the count, which redraws the list; a failure
// leaves the row as it was.
void NewFriendViewController::approveAction(std::size_t index) {
    // The index comes from a drawn row, and the list may have become shorter since. With 3
    // requests, 0 to 2 are sent on and 3 does nothing.
    if (index < newFriendsArray_.size()) {
        QVContactsManager::sharedInstance().approveFriendToServer(newFriendsArray_[index], [](bool) {});
    }
}

// --- The table ---

std::size_t NewFriendViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    // The row methods index this array without a check of their own, so the count returned must be
    // that of the same copy.
    newFriendsArray_ = QVContactsManager::sharedInstance().getPendingFriends();
    return newFriendsArray_.size();
}

std::shared_ptr<UITableViewCell> NewFriendViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                         NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<FriendPendingStatusCell>(
        tableView->dequeueReusableCellWithIdentifier(FriendPendingStatusCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<FriendPendingStatusCell>();
        cell->setTableViewWidth(tableView->frame().size.width);
        // Set once, when the cell is made, and still right after reuse, because the row arrives as
        // an argument and is not captured.
        cell->approveHandle = [this](int row) {
            // Checked before the cast, which would turn -1 into a huge index.
            if (row >= 0) {
                approveAction(static_cast<std::size_t>(row));
            }
        };
        cell->avatarAction = [this](const std::shared_ptr<QVUser>& user) {
            QVPostNavigation::pushUserHomePage(navigationController(), user);
        };
    }
    // Renewed on every use, since a recycled cell still has the tag of its former row.
    cell->setTag(static_cast<int>(indexPath.row));
    cell->setFriend(newFriendsArray_[indexPath.row]);
    return cell;
}

std::optional<double> NewFriendViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                                                NSIndexPath indexPath) {
    // Dereferences the record, so the row must lie inside the array and its entry must not be
    // null.
    return FriendStatusCell::getFriendCellHeight(*newFriendsArray_[indexPath.row], tableView->frame().size.width);
}

void NewFriendViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    // Selecting a row opens nothing and only takes the highlight away; the way to a person's home
    // page is the avatar.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// --- The empty list ---

std::shared_ptr<UIImage> NewFriendViewController::imageForEmptyDataSet(UIScrollView*) {
    return QVListLook::emptyPeopleImage();
}

std::optional<NSAttributedString> NewFriendViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVEmptyListTitle::titleWithKey("FRIEND_NO_FRIEND_PENDING");
}

std::optional<UIColor> NewFriendViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return kNewFriendsGrey;
}

}  // namespace quelto
