/*
 * Requests the applications to one activity and turns the answer into rows whose taps lead to a
 * conversation, a home page or an approval. Opening the page triggers a refresh, the request hands
 * its rows to didReceiveFirstPage, and an approval triggers the same refresh again. The request
 * and the row handles hold the page only weakly, so a late answer or tap does not keep a closed
 * page alive.
 */
#include "activities/ActivityApplyViewController.h"

#include "BaseUI-Kit/QVListLook.h"
#include "activities/ActivityApplyApproval.h"
#include "activities/ActivityApplyPendingStatusCell.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/QVActivityRemindManager.h"
#include "activities/ReplyActivityApplyViewController.h"
#include "core/GlobalData.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/URLQuery.h"

namespace quelto {

void ActivityApplyViewController::push(UINavigationController* navigation,
                                       const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    auto page = std::make_shared<ActivityApplyViewController>();
    page->setAtom(activity);
    navigation->pushViewController(std::move(page), true);
}

// shared_from_this yields a pointer to a base type, hence the cast. It works only while a
// shared_ptr owns the page, as the one made in push does, so it must not be called from a
// constructor.
std::weak_ptr<ActivityApplyViewController> ActivityApplyViewController::weakSelf() {
    return std::static_pointer_cast<ActivityApplyViewController>(shared_from_this());
}

void ActivityApplyViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    // getApplyingList reads atom_->id without a check, so a page opened without an activity gets
    // an empty one. This has to come before triggerRefresh, which leads to that request.
    if (!atom_) {
        atom_ = std::make_shared<QVPublishAtom>();
    }
    setupNav(NSLocalizedString("PUBLIC_ACTIVITY_APPLY_LIST"));
    setupUI();
    pullToRefreshView()->triggerRefresh();
}

void ActivityApplyViewController::setupUI() {
    QVBaseTableViewController::setupUI();
    tableView->rowHeight = ActivityApplyCell::kRowHeight;
}

// White under applications, grey without; an empty list shows nothing more.
void ActivityApplyViewController::reloadTableView() {
    tableView->setBackgroundColor(atomArray->count() > 0 ? UIColor::whiteColor() : ActivityDetailStyle::kPageGrey);
    QVBaseTableViewController::reloadTableView();
}

// --- The list ---

void ActivityApplyViewController::getApplyingList() {
    // For activity 42 the path starts with "/activity/42/apply/check/?" and goes on with
    // page_size, set to kPageSize so that one answer can hold the whole list.
    const std::string path = "/activity/" + std::to_string(atom_->id) + "/apply/check/?" +
                             URLQuery{{"page_size", kPageSize}}.text();
    std::weak_ptr<ActivityApplyViewController> weak = weakSelf();
    RestCall<QVActivityApplyListResponse>{
        .request = {.url = NetWorkCore::urlWithPath(path)},
        .completion =
            [weak](const RestCall<QVActivityApplyListResponse>::Result& result) {
                // The locked pointer keeps the page alive until the handler ends; a page already
                // gone drops the answer.
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                // Success without a body counts as a failure too. The pull indicator is stopped
                // here because didReceiveFirstPage is not reached, and the rows already listed
                // stay as they are.
                if (!result.success || !result.response) {
                    self->stopPullRefresh();
                    QVListLook::tellUnreadList(result);
                    return;
                }
                // The page never follows a next page: the answer is the whole list.
                self->didReceiveFirstPage(result.response->data, nullptr, std::nullopt);
            },
    }.send();
}

// --- Rows ---

std::shared_ptr<UITableViewCell> ActivityApplyViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                            NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ActivityApplyPendingStatusCell>(
        table->dequeueReusableCellWithIdentifier(ActivityApplyPendingStatusCell::kReuseIdentifier));
    // The width and both handles are set only on a new cell and stay with it through reuse. That
    // works because the handles capture the page and not a row: the application arrives as an
    // argument at the time of the tap.
    if (!cell) {
        cell = std::make_shared<ActivityApplyPendingStatusCell>();
        cell->setTableViewWidth(table->frame().size.width);
        std::weak_ptr<ActivityApplyViewController> weak = weakSelf();
        cell->setApproveHandle([weak](const std::shared_ptr<QVActivityRemind>& application) {
            if (const auto self = weak.lock()) {
                self->approveAction(application);
            }
        });
        cell->setAvatarAction([weak](const std::shared_ptr<QVActivityRemind>& application) {
            if (const auto self = weak.lock()) {
                self->avatarActionFromContact(application);
            }
        });
    }
    cell->setTag(static_cast<std::int64_t>(indexPath.row));
    if (const auto application = atomArray->objectAtIndex(indexPath.row)) {
        cell->setApplication(application, false);
    }
    return cell;
}

std::optional<double> ActivityApplyViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                    NSIndexPath /*indexPath*/) {
    // These rows use the plain layout, so 54 is right; the alert layout would need
    // rowHeight(true), which is 60.
    return ActivityApplyCell::kRowHeight;
}

void ActivityApplyViewController::tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    const std::shared_ptr<QVActivityRemind> application = atomArray->objectAtIndex(indexPath.row);
    if (!application) {
        return;
    }
    // The state is the one the manager works out for display, so the choice of page follows what
    // the row shows.
    const std::int32_t state = QVActivityRemindManager::sharedInstance().getActivityApplyStatus(*application);
    if (state == QVActivityRemind::kStatePending || state == QVActivityRemind::kStateApplying) {
        commentApply(application);
    } else {
        avatarActionFromContact(application);
    }
}

void ActivityApplyViewController::commentApply(const std::shared_ptr<QVActivityRemind>& application) {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto page = std::make_shared<ReplyActivityApplyViewController>();
    page->setApplication(application);
    // Approving on the pushed page can report back through approveSuccess, which reloads this
    // list.
    page->setApproveResultDelegate(weakSelf());
    navigation->pushViewController(std::move(page), true);
}

void ActivityApplyViewController::avatarActionFromContact(const std::shared_ptr<QVActivityRemind>& application) {
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    // The home page opened is the other party's. If user 7 is signed in and the owner is 7, the
    // sender is shown; if the owner is 3, the owner is shown. Without a signed-in user or an owner
    // the comparison is false and the owner is passed on, even if null. The application itself
    // must not be null.
    const bool owns = application->owner && me && application->owner->id == me->id;
    QVPostNavigation::pushUserHomePage(navigationController(), owns ? application->sender : application->owner);
}

// --- Approving ---

void ActivityApplyViewController::approveAction(const std::shared_ptr<QVActivityRemind>& application) {
    // The lookup passes on the object now in the list, not the one the cell held, since a refresh
    // may have replaced it. A null application skips the lookup, so the lambda can read its id
    // unchecked.
    ActivityApplyApproval::approve(
        *this, application ? atomArray->firstObjectPassingTest(
                                 [&](const QVActivityRemind& row) { return row.id == application->id; })
                           : nullptr);
}

void ActivityApplyViewController::approveSuccess() {
    // Redraws the rows from the objects at hand first, then asks the server for the list again.
    tableView->reloadData();
    pullToRefreshView()->triggerRefresh();
}

}  // namespace quelto
