/*
 * Fills a table with the activity alerts held by the shared QVActivityRemindManager and routes
 * taps on rows and avatars. A pull or load-more asks the manager for a page; the answer reaches
 * pageAnswered, which settles the controls, while a change of atomsCount reloads the rows.
 * Counting the rows copies the manager's list into atomArray, and heights, cells and taps read
 * that copy through remindAt, so the count has to come first. Callbacks handed out hold the screen
 * weakly and leave it alone once it is gone.
 */
#include "activities/ActivityRemindViewController.h"

#include "activities/ActivityApplyApproval.h"
#include "activities/ActivityApplyPendingStatusCell.h"
#include "activities/ActivityCheckInDetailViewController.h"
#include "activities/ActivityCell.h"
#include "activities/QVActivityRemindManager.h"
#include "activities/ReplyActivityApplyViewController.h"
#include "comments/QVCommentListViewController.h"
#include "core/GlobalData.h"
#include "feed/QVPostNavigation.h"
#include "foundation/DispatchQueue.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"

namespace quelto {

namespace {

// The list belongs to this one shared manager; the screen keeps only the copy in atomArray that
// the table was last counted from.
QVActivityRemindManager& reminds() { return QVActivityRemindManager::sharedInstance(); }

}  // namespace

std::weak_ptr<ActivityRemindViewController> ActivityRemindViewController::weakSelf() {
    // Works only once a shared_ptr owns the screen, so it must not be called from a constructor.
    // The cast is needed because shared_from_this gives a base class pointer.
    return std::static_pointer_cast<ActivityRemindViewController>(shared_from_this());
}

void ActivityRemindViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    setupNav(NSLocalizedString("CHAT_NEW_ACTIVITY"));
    setupUI();
    setupKVO();
    // Comes last so that the views and the observation are in place before the first page can
    // change the count.
    pullToRefreshView()->triggerRefresh();
}

// The list's size, set on the main thread, redraws the rows there while the screen lives.
void ActivityRemindViewController::setupKVO() {
    base_cleanKVO();
    base_setupKVO();
    std::weak_ptr<ActivityRemindViewController> weak = weakSelf();
    // The observer hops to the main queue before touching the screen. It passes the weak pointer
    // on unlocked, so a reload still queued does not keep a closed screen alive.
    kvoController()->observe<std::int64_t>(reminds().atomsCount, [weak](const std::int64_t&) {
        DispatchQueue::main().async([weak] {
            if (const auto self = weak.lock()) {
                // Set before the reload, so that the table redraws with the placeholder flag
                // already matching the list.
                self->needShowEmptyView = reminds().remindsArray().empty();
                self->reloadTableView();
            }
        });
    });
}

// --- Pages ---

void ActivityRemindViewController::sendGetActivitysCommand() {
    // With no network no request is made and pageAnswered will not run, so the pull control has to
    // be stopped here or it would go on spinning.
    if (!QVUtils::checkNetWorkEnable(true)) {
        stopPullRefresh();
        return;
    }
    std::weak_ptr<ActivityRemindViewController> weak = weakSelf();
    // The success flag is ignored on purpose of the flow: a failed read must release the pull
    // control just as a good one does.
    reminds().getReminds([weak](bool /*success*/) {
        if (const auto self = weak.lock()) {
            self->pageAnswered(true);
        }
    });
}

void ActivityRemindViewController::sendGetNextPageActivitysCommand() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        // Same early stop as for the first page, but for the load-more control, since that is the
        // one the user set going.
        stopLoadMoreRefresh();
        return;
    }
    std::weak_ptr<ActivityRemindViewController> weak = weakSelf();
    reminds().getNextPageReminds([weak](bool /*success*/) {
        if (const auto self = weak.lock()) {
            self->pageAnswered(false);
        }
    });
}

// Success or not: the placeholder follows the list, the control that asked stops, and
// load-more follows the last page read. The rows redraw through the observation.
void ActivityRemindViewController::pageAnswered(bool firstPage) {
    needShowEmptyView = reminds().remindsArray().empty();
    firstPage ? stopPullRefresh() : stopLoadMoreRefresh();
    // Without a next page URL load-more is switched off; a later first page that names one
    // switches it on again.
    enableLoadMoreRefresh(reminds().getNextPageURL().has_value());
}

// --- Rows ---

std::size_t ActivityRemindViewController::tableViewNumberOfRowsInSection(UITableView* /*tableView*/,
                                                                         std::size_t /*section*/) {
    // Replaces the whole copy at each count. If rows were read straight from the manager, a page
    // arriving between the count and a cell request could shift or remove the row asked for.
    atomArray->replaceAllObjects(reminds().remindsArray());
    return atomArray->count();
}

std::shared_ptr<QVActivityRemind> ActivityRemindViewController::remindAt(NSIndexPath indexPath) const {
    return atomArray->objectAtIndex(indexPath.row);
}

std::optional<double> ActivityRemindViewController::tableViewHeightForRowAtIndexPath(UITableView* table,
                                                                                     NSIndexPath indexPath) {
    const std::shared_ptr<QVActivityRemind> remind = remindAt(indexPath);
    // A row without an alert still needs a height, so it gets the smallest one.
    if (!remind) {
        return ActivityCell::kMinHeight;
    }
    // An application's row is its own cell's: measured as an alert it would take the height of
    // a text it never shows.
    if (remind->type == QVActivityRemind::kTypeApplication) {
        return ActivityApplyCell::rowHeight(true);
    }
    return ActivityCell::computeActivityHeight(*remind, table->frame().size.width);
}

std::shared_ptr<UITableViewCell> ActivityRemindViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                             NSIndexPath indexPath) {
    const std::shared_ptr<QVActivityRemind> remind = remindAt(indexPath);
    // The type is optional, and an empty optional equals no value, so an alert without a type is
    // drawn as a plain alert. This test must agree with the one in the height method, or a cell
    // would be given the other kind's height.
    if (remind && remind->type == QVActivityRemind::kTypeApplication) {
        return applicationCell(table, indexPath, remind);
    }
    return remindCell(table, remind);
}

std::shared_ptr<UITableViewCell> ActivityRemindViewController::applicationCell(
    UITableView* table, NSIndexPath indexPath, const std::shared_ptr<QVActivityRemind>& remind) {
    auto cell = std::dynamic_pointer_cast<ActivityApplyPendingStatusCell>(
        table->dequeueReusableCellWithIdentifier(ActivityApplyPendingStatusCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ActivityApplyPendingStatusCell>();
        cell->setTableViewWidth(table->frame().size.width);
        std::weak_ptr<ActivityRemindViewController> weak = weakSelf();
        // Both handlers are set only when the cell is created. That is enough for reuse, because
        // they receive the application as an argument instead of capturing the one first shown.
        cell->setApproveHandle([weak](const std::shared_ptr<QVActivityRemind>& application) {
            if (const auto self = weak.lock()) {
                self->approveAction(application);
            }
        });
        cell->setAvatarAction([weak](const std::shared_ptr<QVActivityRemind>& application) {
            const auto self = weak.lock();
            if (!self || !application) {
                return;
            }
            const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
            // The avatar leads to the other party. If the owner's id is 7 and the signed-in user
            // is also 7, it opens the sender; for user 9, or with nobody signed in, it opens the
            // owner.
            const bool owns = application->owner && me && application->owner->id == me->id;
            self->avatarAction(owns ? application->sender : application->owner);
        });
    }
    cell->setTag(static_cast<std::int64_t>(indexPath.row));
    cell->setApplication(remind, true);
    return cell;
}

std::shared_ptr<UITableViewCell> ActivityRemindViewController::remindCell(UITableView* table,
                                                                          const std::shared_ptr<QVActivityRemind>& remind) {
    auto cell = std::dynamic_pointer_cast<ActivityCell>(table->dequeueReusableCellWithIdentifier(ActivityCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ActivityCell>();
        cell->setTableViewWidth(table->frame().size.width);
    }
    std::weak_ptr<ActivityRemindViewController> weak = weakSelf();
    cell->setAvatarAction([weak](const std::shared_ptr<QVUser>& user) {
        if (const auto self = weak.lock()) {
            self->avatarAction(user);
        }
    });
    if (remind) {
        cell->setRemind(remind);
    }
    return cell;
}

void ActivityRemindViewController::tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    if (const std::shared_ptr<QVActivityRemind> remind = remindAt(indexPath)) {
        openRemind(remind);
    }
}

// Where an alert leads, by its kind.
void ActivityRemindViewController::openRemind(const std::shared_ptr<QVActivityRemind>& remind) {
    UINavigationController* navigation = navigationController();
    // Checked ahead of the kinds, so even a check-in alert, which opens its round and not the
    // activity, stops here when the activity is missing.
    if (!remind->activity) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_ALERT_NOT_EXIST"));
        return;
    }
    // A missing type is read as a join. No branch below names that kind, so the activity itself
    // then decides between the activity page and the post page.
    const std::int32_t type = remind->type.value_or(QVActivityRemind::kTypeJoin);
    // Only a waiting application opens the reply page. One already answered falls through to the
    // last two branches and opens what it was made for.
    if (type == QVActivityRemind::kTypeApplication && remind->apply_status == QVActivityRemind::kApplyWaiting) {
        auto page = std::make_shared<ReplyActivityApplyViewController>();
        page->setApplication(remind);
        // The delegate is passed as a weak pointer, so the reply page does not keep this screen
        // alive.
        page->setApproveResultDelegate(weakSelf());
        navigation->pushViewController(std::move(page), true);
    } else if (type == QVActivityRemind::kTypeNotice) {
        // A notice reaches the activity's members only.
        const std::shared_ptr<QVPublishAtom> activity = QVPublishAtomManger::sharedInstance().getPublishAtom(remind->activity);
        // Set on the atom obtained from the publish manager, the same object the next line opens,
        // and before opening, so the page finds the flag already raised.
        activity->joined.set(true);
        QVPostNavigation::openActivityShows(navigation, activity);
    } else if (type == QVActivityRemind::kTypeCheckInBegin || type == QVActivityRemind::kTypeCheckInEnd) {
        pushCheckInRound(remind->sign);
    } else if (remind->activity->isActivity()) {
        QVPostNavigation::pushActivityDetail(navigation, remind->activity);
    } else {
        QVPostNavigation::pushPostDetail(navigation, remind->activity, {});
    }
}

void ActivityRemindViewController::pushCheckInRound(const std::shared_ptr<QVActivityCheckIn>& round) {
    UINavigationController* navigation = navigationController();
    // An alert may carry no round, in which case the tap has no effect.
    if (!navigation || !round) {
        return;
    }
    auto page = std::make_shared<ActivityCheckInDetailViewController>();
    page->setAtom(round);
    navigation->pushViewController(std::move(page), true);
}

// --- Approving and people ---

void ActivityRemindViewController::approveAction(const std::shared_ptr<QVActivityRemind>& application) {
    // The row's object may be older than the list, so the application is looked up again by id and
    // the manager's own object is the one approved. If it has gone, or is no application, approve
    // receives null.
    const std::shared_ptr<QVActivityRemind> held = application ? reminds().findRemind(application->id) : nullptr;
    const bool isApplication = held && held->type == QVActivityRemind::kTypeApplication;
    ActivityApplyApproval::approve(*this, isApplication ? held : nullptr);
}

void ActivityRemindViewController::approveSuccess() {
    // An approval need not change the size of the list, and the observation follows only the size,
    // so the redraw is asked for directly.
    reloadTableView();
    pullToRefreshView()->triggerRefresh();
}

UIViewController* ActivityRemindViewController::findPushTarget(const std::shared_ptr<QVUser>& user) const {
    return user ? QVPostNavigation::findNewestUserHomePage(navigationController(), user->id) : nullptr;
}

void ActivityRemindViewController::avatarAction(const std::shared_ptr<QVUser>& user) {
    if (!user) {
        return;
    }
    if (UIViewController* open = findPushTarget(user)) {
        // Popping back avoids stacking a second home page of the same person when users move to
        // and fro between pages.
        navigationController()->popToViewController(open, true);
    } else {
        QVPostNavigation::pushUserHomePage(navigationController(), user);
    }
}

// --- The empty list ---

std::shared_ptr<UIImage> ActivityRemindViewController::imageForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"), CGSizeMake(200, 150));
}

std::optional<NSAttributedString> ActivityRemindViewController::titleForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVCommentListViewController::shadowedText("ACTIVITY_ALERT_NO", UIFont::boldSystemFontOfSize(18),
                                                     UIColor::fromRGB(46, 183, 144));
}

}  // namespace quelto
