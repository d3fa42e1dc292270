/*
 * Shows the recommended accounts in a plain table and follows one when its row's button is tapped.
 * Every reload takes one path: refreshTableView triggers the pull view, the handler given in
 * setupTableView calls getAccountsList, and a good answer refills atomArray_ before
 * reloadRecomendData redraws the table. A successful follow starts that path again instead of
 * changing the row in place. Callbacks that may arrive late hold the controller weakly and do
 * nothing once it is gone.
 */
#include "people/RecommendAccountViewController.h"

#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/QVPullToRefresh.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "people/RecommendPublicCell.h"
#include "profile/FriendsHomePageViewController.h"
#include "services/URLQuery.h"
#include "ui/PullToRefreshView.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

// The view, the empty table and the pull area share this grey, so no edge shows between them.
constexpr UIColor kRecommendListGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace

std::weak_ptr<RecommendAccountViewController> RecommendAccountViewController::weakSelf() {
    return std::static_pointer_cast<RecommendAccountViewController>(shared_from_this());
}

void RecommendAccountViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kRecommendListGrey);
    insertBackButton(insertTitleBar(NSLocalizedString("FRIEND_PUBLIC_GUESS_ACCOUNT")));
    // This must come before the first refreshTableView, and before any broadcast can call it,
    // because pullToRefreshView_ is null until the table is set up.
    setupTableView();
    observeBroadcast(FriendsHomePageViewController::kPublicAccountRefreshMessage,
                     [weak = weakSelf()](const Notification&) {
                         if (auto self = weak.lock()) {
                             self->refreshTableView();
                         }
                     });
    refreshTableView();
    // Seen: the red points go, whatever the list's answer.
    QVContactsManager::sharedInstance().setRecommendPublicAccountCount(0);
    QVDBManager::sharedInstance().updateRecommendAccountForUser();
}

void RecommendAccountViewController::setupTableView() {
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight),
                                       UITableViewStyle::Plain, view());
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setBackgroundColor(kRecommendListGrey);
    // An empty footer is the usual way to stop a plain table from drawing lines for rows it does
    // not have.
    tableView_->setTableFooterView(std::make_shared<UIView>());
    // The controller keeps only a plain pointer to the pull view and does not free it. The handler
    // is weak because the controller owns the table: a strong one could close a circle that keeps
    // both alive.
    pullToRefreshView_ = QVPullToRefresh::attach(
        tableView_.get(),
        [weak = weakSelf()] {
            if (auto self = weak.lock()) {
                self->getAccountsList();
            }
        },
        kRecommendListGrey);
}

void RecommendAccountViewController::refreshTableView() { pullToRefreshView_->triggerRefresh(); }

void RecommendAccountViewController::stopPullToRefreshAnimation() { pullToRefreshView_->stopAnimating(); }

// A failure keeps the list as it was.
void RecommendAccountViewController::getAccountsList() {
    // Without a network there is no completion to stop the animation, so it is stopped here.
    if (!QVUtils::checkNetWorkEnable(true)) {
        stopPullToRefreshAnimation();
        return;
    }
    // One request with kPageSize of 10000 stands in for paging; no next page is read from the
    // answer.
    RestCall<QVOfficialAccountsResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/account/public/recommend/?" +
                                                    URLQuery{{"page_size", kPageSize}}.text()),
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVOfficialAccountsResponse>::Result& result) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                // The animation stops before the result is looked at, so success and failure both
                // end it.
                self->stopPullToRefreshAnimation();
                if (!result.success || !result.response) {
                    // The status is logged only for an HTTP failure; the user is told through
                    // QVListLook in every failed case.
                    if (result.httpFailure) {
                        debugLog("the recommended accounts failed: HTTP ", result.httpStatus);
                    }
                    QVListLook::tellUnreadList(result);
                    return;
                }
                // The list is cleared only after a good answer. Null entries are left out, so
                // every row in atomArray_ has an account.
                self->atomArray_.clear();
                for (const auto& account : result.response->data) {
                    if (account) {
                        self->atomArray_.push_back(account);
                    }
                }
                self->reloadRecomendData();
            },
    }
        .send();
}

void RecommendAccountViewController::reloadRecomendData() {
    // The table is white behind rows and returns to the screen's grey when there are none.
    tableView_->setBackgroundColor(atomArray_.empty() ? kRecommendListGrey : UIColor::whiteColor());
    tableView_->reloadData();
}

// On success the list comes again from the server, with the account's new state.
void RecommendAccountViewController::focusAction(int row) {
    // The row comes from a cell's tag as a signed number, so it is checked against both ends
    // before it is used as an index: with three accounts, 0 to 2 pass.
    if (!QVUtils::checkNetWorkEnable(true) || row < 0 || static_cast<std::size_t>(row) >= atomArray_.size()) {
        return;
    }
    // Shown only after the checks above, because the completion below is what hides it.
    showWaittingView();
    QVContactsManager::sharedInstance().requestFollowOfficialAccountToServer(
        atomArray_[static_cast<std::size_t>(row)], [weak = weakSelf()](bool success) {
            if (auto self = weak.lock()) {
                self->hideWaittingView();
                // After a failed follow the list is not fetched again, so the row keeps its button
                // and the user can tap once more.
                if (success) {
                    self->refreshTableView();
                }
            }
        });
}

void RecommendAccountViewController::avatarActionFromContact(const std::shared_ptr<QVUser>& account) {
    QVPostNavigation::pushUserHomePage(navigationController(), account);
}

void RecommendAccountViewController::cancelAction() {
    // Observers are taken off before the base class closes the screen, so no broadcast starts a
    // refresh on a screen that is leaving.
    base_cleanKVO();
    removeAllBroadcastObservers();
    QVViewController::cancelAction();
}

// --- The table ---

std::size_t RecommendAccountViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return atomArray_.size();
}

std::shared_ptr<UITableViewCell> RecommendAccountViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                                NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<RecommendPublicCell>(
        tableView->dequeueReusableCellWithIdentifier(RecommendPublicCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<RecommendPublicCell>();
        cell->setTableViewWidth(tableView->frame().size.width);
        // Both handlers are set once and survive reuse. They hold a plain this, so the controller
        // must outlive any tap on the cell.
        cell->approveHandle = [this](int row) { focusAction(row); };
        cell->avatarAction = [this](const std::shared_ptr<QVUser>& account) { avatarActionFromContact(account); };
    }
    // The tag is what the button reports to focusAction, so it is renewed for every row: a cell
    // reused from row 2 at row 9 must answer 9.
    cell->setTag(static_cast<int>(indexPath.row));
    if (indexPath.row < atomArray_.size()) {
        cell->setUser(atomArray_[indexPath.row]);
    }
    return cell;
}

std::optional<double> RecommendAccountViewController::tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath) {
    return RecommendPublicCell::kHeight;
}

void RecommendAccountViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    // Deselecting at once keeps the row from staying highlighted after the home page is opened and
    // left.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < atomArray_.size()) {
        avatarActionFromContact(atomArray_[indexPath.row]);
    }
}

}  // namespace quelto
