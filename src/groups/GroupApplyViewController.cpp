/*
 * Loads the list of applications, shows it as rows and carries out what a tap asks for.
 * viewDidLoad builds the table and starts a refresh; the refresh control calls getApplyingList,
 * whose answer goes through listAnswered into applications_ and a table reload. Loads after an
 * approval made in the thread screen take the same path, through approveSuccess. The callbacks
 * given to cells and requests hold the controller weakly and do nothing once it is gone.
 */
#include "groups/GroupApplyViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVListLook.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/GroupApplyPendingStatusCell.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplication.h"
#include "groups/ReplyGroupApplicationViewController.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "services/URLQuery.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

// Shared by the page, the pull-to-refresh area and the empty list, so they look like one surface.
constexpr UIColor kApplyListPageGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace

// Works only while a shared_ptr owns the controller; otherwise shared_from_this throws. Since
// setupTableView calls it, the view must not be loaded from a constructor. The cast is needed
// because shared_from_this returns a pointer to a base class.
std::weak_ptr<GroupApplyViewController> GroupApplyViewController::weakSelf() {
    return std::static_pointer_cast<GroupApplyViewController>(shared_from_this());
}

void GroupApplyViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kApplyListPageGrey);
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("FRIEND_GROUP_APPLY"));
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    setupTableView();
    // Must follow setupTableView, which creates the refresh control; until then the pointer is
    // null. This also makes the first load show the same spinner as a pull.
    pullToRefreshView_->triggerRefresh();
}

void GroupApplyViewController::setupTableView() {
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight),
                                       UITableViewStyle::Plain, view());
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView_->setShowsVerticalScrollIndicator(false);
    // The cell lays itself out for this same constant, so a change of kHeight reaches both.
    tableView_->rowHeight = GroupApplyStatusCell::kHeight;
    // An empty footer keeps a plain table from drawing separator lines for blank rows below the
    // last one.
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->setBackgroundColor(kApplyListPageGrey);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    EmptyDataSetView::attach(tableView_.get(), this, this);
    pullToRefreshView_ = QVListLook::attachPullToRefresh(
        tableView_.get(),
        [weak = weakSelf()] {
            if (const auto self = weak.lock()) {
                self->getApplyingList();
            }
        },
        kApplyListPageGrey);
}

// Reached from the back button and from a successful approval; observers are removed before the
// base class handles the closing.
void GroupApplyViewController::cancelAction() {
    base_cleanKVO();
    QVViewController::cancelAction();
}

// --- Loading ---

std::string GroupApplyViewController::listPath() const {
    // With a group of id 7 the path begins "/group/7/pending/?", without one "/group/request/?".
    // No further page is ever asked for, so kWholeListSize is also the most rows the list asks
    // for.
    const std::string query = "?" + URLQuery{{"page_size", kWholeListSize}}.text();
    return group_ ? "/group/" + std::to_string(group_->id) + "/pending/" + query : "/group/request/" + query;
}

void GroupApplyViewController::getApplyingList() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        // The spinner is already turning when this runs, so the early return has to stop it too.
        stopRefresh();
        return;
    }
    // The network was checked just above, so the request is told to skip its own check.
    RestCall<QVGroupApplicationListResponse>{
        .request = {.url = NetWorkCore::urlWithPath(listPath()), .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVGroupApplicationListResponse>::Result& result) {
                // The answer may come after the screen is closed. The locked pointer keeps the
                // controller alive until this callback ends.
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                // A refused or failed load keeps the rows of the last one.
                if (result.success && result.response) {
                    self->listAnswered(result.response->data);
                } else {
                    // answered_ is left alone here: after a failed first load the list does not
                    // claim that there are no applications.
                    QVListLook::tellUnreadList(result);
                }
                self->stopRefresh();
            },
    }
        .send();
}

void GroupApplyViewController::listAnswered(std::vector<std::shared_ptr<QVGroupApplication>> applications) {
    // Null entries must go before the list is stored, because tableViewDidSelectRowAtIndexPath
    // dereferences its entry without a test.
    std::erase(applications, nullptr);
    applications_ = std::move(applications);
    // Set before the reload, since emptyDataSetShouldDisplay reads it to decide whether the
    // empty-list notice may appear.
    answered_ = true;
    tableView_->setBackgroundColor(applications_.empty() ? kApplyListPageGrey : UIColor::whiteColor());
    tableView_->reloadData();
}

void GroupApplyViewController::stopRefresh() {
    // The control exists only once the view is loaded, and getApplyingList is public and may be
    // called earlier.
    if (pullToRefreshView_) {
        pullToRefreshView_->stopAnimating();
    }
}

// Called by the thread screen that replyToApply opens, as its approve delegate. The list is
// fetched again instead of patching one row, so the shown status comes from the service.
void GroupApplyViewController::approveSuccess() {
    if (pullToRefreshView_) {
        pullToRefreshView_->triggerRefresh();
    }
}

// --- Rows ---

std::size_t GroupApplyViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return applications_.size();
}

std::shared_ptr<UITableViewCell> GroupApplyViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                          NSIndexPath indexPath) {
    // The cast gives null both when no cell is waiting for reuse and when the waiting one has
    // another type; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<GroupApplyPendingStatusCell>(
        tableView->dequeueReusableCellWithIdentifier(GroupApplyPendingStatusCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<GroupApplyPendingStatusCell>(tableView->frame().size.width);
        // Handlers are set once per cell, not per row: the cell passes the application it holds at
        // the tap, so reuse needs no new binding.
        cell->setApproveHandle([weak = weakSelf()](const std::shared_ptr<QVGroupApplication>& application) {
            if (const auto self = weak.lock()) {
                self->approveAction(application);
            }
        });
        cell->setAvatarAction([weak = weakSelf()](const std::shared_ptr<QVGroupApplication>& application) {
            if (const auto self = weak.lock()) {
                self->avatarActionFromContact(application);
            }
        });
    }
    cell->setTag(static_cast<int>(indexPath.row));
    if (indexPath.row < applications_.size()) {
        cell->setApplication(applications_[indexPath.row]);
    }
    return cell;
}

void GroupApplyViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= applications_.size()) {
        return;
    }
    // A copy of the pointer, so the application stays alive even if applications_ is replaced
    // while the next screen opens.
    const std::shared_ptr<QVGroupApplication> application = applications_[indexPath.row];
    // A missing status counts as pending, as in the cell. So status none or 0 opens the thread,
    // even for the viewer's own application; status 1 opens the group for the viewer's own and the
    // applicant's page for another's.
    const bool pending = application->status.value_or(0) == 0;
    if (pending) {
        replyToApply(application);
    } else if (GroupApplyStatusCell::isMine(*application)) {
        openApplicationGroup(*application);
    } else {
        avatarActionFromContact(application);
    }
}

// --- Actions ---

void GroupApplyViewController::approveAction(const std::shared_ptr<QVGroupApplication>& application) {
    if (!application || !application->group || !application->user) {
        return;
    }
    QVContactsManager::sharedInstance().requestApproveGroupApply(application->group, *application->user,
                                                                 [weak = weakSelf()](bool success) {
                                                                     const auto self = weak.lock();
                                                                     if (!self) {
                                                                         return;
                                                                     }
                                                                     if (success) {
                                                                         // Success closes the whole list, so no reload is
                                                                         // needed. On failure the list stays open under the
                                                                         // alert, and the row can be tapped again.
                                                                         self->cancelAction();
                                                                     } else {
                                                                         QVUtils::showAlert(std::nullopt,
                                                                                            NSLocalizedString("GROUP_APPROVE_FAILED"));
                                                                     }
                                                                 });
}

void GroupApplyViewController::replyToApply(const std::shared_ptr<QVGroupApplication>& application) {
    auto thread = std::make_shared<ReplyGroupApplicationViewController>();
    thread->setApplication(application);
    // The application and delegate are set before the push, so they are in place when the thread
    // screen builds its view.
    thread->setApproveResultDelegate(std::static_pointer_cast<GroupApplyViewController>(shared_from_this()));
    navigationController()->pushViewController(thread, true);
}

// Serves avatar taps as well as taps on settled rows. It leads to whatever the avatar depicts: the
// group for the viewer's own application, otherwise the applicant, or nowhere if there is none.
void GroupApplyViewController::avatarActionFromContact(const std::shared_ptr<QVGroupApplication>& application) {
    if (!application) {
        return;
    }
    if (GroupApplyStatusCell::isMine(*application)) {
        openApplicationGroup(*application);
    } else if (application->user) {
        QVPostNavigation::pushUserHomePage(navigationController(), application->user);
    }
}

void GroupApplyViewController::openApplicationGroup(const QVGroupApplication& application) {
    if (application.group) {
        RuvuGroupDetailViewController::openSeenGroup(navigationController(), *application.group);
    }
}

// --- The empty list ---

std::shared_ptr<UIImage> GroupApplyViewController::imageForEmptyDataSet(UIScrollView*) {
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"), CGSizeMake(200, 150));
}

std::optional<NSAttributedString> GroupApplyViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVListLook::emptyTitle("GUIDE_GROUP_REQUEST_EMPTY", UIFont::boldSystemFontOfSize(18), QVColors::kAppGreen);
}

// The same grey that listAnswered gives the table when the list is empty, so no edge shows between
// them.
std::optional<UIColor> GroupApplyViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return kApplyListPageGrey;
}

}  // namespace quelto
