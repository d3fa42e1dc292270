/*
 * Loads the signed-in user's activities page by page and shows them as rows. A refresh or
 * load-more command ends in sendPage, whose answer goes to acceptPage; that updates the count and
 * the cursor, merges the posts into atomArray through the shared post cache and reloads the table.
 * The cell, height and selection callbacks read atomArray by row, so a change to it has to be
 * followed by a reload. The callbacks handed out here hold the controller weakly and do nothing
 * once it is gone.
 */
#include "activities/ActivityHistoryViewController.h"

#include <algorithm>
#include <climits>

#include "BaseUI-Kit/QVColors.h"
#include "activities/ActivityHistoryCell.h"
#include "comments/QVCommentListViewController.h"
#include "core/RestCall.h"
#include "feed/QVFeedMerge.h"
#include "feed/QVPostNavigation.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/URLQuery.h"

namespace quelto {

ActivityHistoryViewController::~ActivityHistoryViewController() { debugLog("ActivityHistoryViewController dealloc"); }

std::weak_ptr<ActivityHistoryViewController> ActivityHistoryViewController::weakSelf() {
    // The controller must already be owned by a shared_ptr, so this cannot be used from a
    // constructor or the destructor.
    return std::static_pointer_cast<ActivityHistoryViewController>(shared_from_this());
}

void ActivityHistoryViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    setupNav(NSLocalizedString("MY_ACTIVITY_HISTORY_TITLE"));
    setupUI();
    pullToRefreshView()->triggerRefresh();
}

// --- Pages ---

void ActivityHistoryViewController::sendGetPublishAtomsCommand() {
    sendPage(NetWorkCore::urlWithPath("/activity/user/?" + URLQuery{{"page_size", kPageSize}}.text()), true);
}

void ActivityHistoryViewController::sendGetNextPagePublishAtomsCommand() {
    const std::optional<std::string> next = nextPageURL();
    if (!next) {
        // Without a next page no request goes out, so no answer would end the load-more state; it
        // is ended here.
        stopLoadMoreRefresh();
        return;
    }
    sendPage(*next, false);
}

void ActivityHistoryViewController::sendPage(const std::string& url, bool first) {
    std::weak_ptr<ActivityHistoryViewController> weak = weakSelf();
    // The stamp is taken as the request is built, not when the answer comes, so mergePage learns
    // the time from which the page's data may date.
    RestCall<QVPublishAtomListResponse>{
        .request = {.url = url},
        .completion =
            [weak, first, askedAt = QVPublishAtomManger::sharedInstance().stampNow()](
                const RestCall<QVPublishAtomListResponse>::Result& result) {
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                // A failure leaves the rows, the count and the cursor as they were and ends only
                // the indicator that belongs to this request, so the same page can be asked for
                // again.
                if (!result.success || !result.response) {
                    first ? self->stopPullRefresh() : self->stopLoadMoreRefresh();
                    return;
                }
                self->acceptPage(*result.response, first, askedAt);
            },
    }.send();
}

// A good page: the count and cursor, the placeholder flag from a first page only, the posts.
void ActivityHistoryViewController::acceptPage(const QVPublishAtomListResponse& answer, bool first,
                                               QVPublishAtomManger::Stamp askedAt) {
    const std::int64_t count = answer.count.value_or(0);
    // The clamp keeps the narrowing cast in range: a count of 3,000,000,000 is kept as
    // 2,147,483,647.
    totoalCourseNum = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, INT32_MIN, INT32_MAX));
    curPage = answer.page ? std::make_shared<QVPage>(*answer.page) : nullptr;
    if (first) {
        // Uses the unclamped count, where a missing one counts as 0. The flag is set before
        // clearPublishAtoms because that reloads the table at once.
        needShowEmptyView = count == 0;
        clearPublishAtoms();
    }
    addPublicAtoms(answer.data, false, askedAt);
    enableLoadMoreRefresh(nextPageURL().has_value());
    first ? stopPullRefresh() : stopLoadMoreRefresh();
    reloadTableView();
}

void ActivityHistoryViewController::clearPublishAtoms() {
    atomArray->removeAllObjects();
    // Reloaded at once so that the table does not go on asking for rows the emptied array no
    // longer has.
    reloadTableView();
}

// Each row is the post cache's instance of its post, which the cache merges a fresh copy into
// and stores; a post listed already keeps its row.
void ActivityHistoryViewController::addPublicAtoms(const std::vector<std::shared_ptr<QVPublishAtom>>& atoms,
                                                   bool atFront, QVPublishAtomManger::Stamp askedAt) {
    const std::vector<std::shared_ptr<QVPublishAtom>> shared =
        QVPublishAtomManger::sharedInstance().mergePage(atoms, askedAt);
    // The caller has to reload the table afterwards. With A and B listed, a page of B and C added
    // at the end leaves A, B, C, with B in its old row.
    atomArray->replaceAllObjects(
        QVFeedMerge::merged(atomArray->allObjects(), shared,
                            atFront ? QVFeedMerge::NewAt::Front : QVFeedMerge::NewAt::End));
}

// --- Rows ---

std::shared_ptr<UITableViewCell> ActivityHistoryViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                              NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ActivityHistoryCell>(
        table->dequeueReusableCellWithIdentifier(ActivityHistoryCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ActivityHistoryCell>();
        // Set before setPublicAtom, which lays the cell out, and taken from the table's frame as
        // in the height callback, so both measure the texts at the same width.
        cell->setTableViewWidth(table->frame().size.width);
    }
    std::weak_ptr<ActivityHistoryViewController> weak = weakSelf();
    cell->setAvatarAction([weak](const std::shared_ptr<QVPublishAtom>& atom) {
        if (const auto self = weak.lock()) {
            self->avatarAction(atom);
        }
    });
    cell->setPublicAtom(atomArray->objectAtIndex(indexPath.row));
    return cell;
}

std::optional<double> ActivityHistoryViewController::tableViewHeightForRowAtIndexPath(UITableView* table,
                                                                                      NSIndexPath indexPath) {
    const std::shared_ptr<QVPublishAtom> atom = atomArray->objectAtIndex(indexPath.row);
    // A null entry gets the height that the cell's updateUI uses when it has no post.
    return atom ? ActivityHistoryCell::computePublicAtomHeight(*atom, table->frame().size.width)
                : ActivityHistoryCell::kTopHeight;
}

// A post still being sent only says so; one that failed opens nothing.
void ActivityHistoryViewController::tableViewDidSelectRowAtIndexPath(UITableView* /*tableView*/,
                                                                     NSIndexPath indexPath) {
    const std::shared_ptr<QVPublishAtom> atom = atomArray->objectAtIndex(indexPath.row);
    if (!atom) {
        return;
    }
    // A missing state counts as 0, and only 0 goes on to the post's page.
    const std::int32_t state = atom->publishState.get().value_or(0);
    if (state == 1) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_ALERT_PUBLISHING"));
        return;
    }
    if (state != 0) {
        return;
    }
    std::weak_ptr<ActivityHistoryViewController> weak = weakSelf();
    QVPostNavigation::pushPostDetail(navigationController(), atom, [weak](const std::shared_ptr<QVPublishAtom>&, bool) {
        if (const auto self = weak.lock()) {
            // The rows hold the shared post instances, so a reload is enough to show what changed
            // on them, without a new request.
            self->tableView->reloadData();
        }
    });
}

void ActivityHistoryViewController::avatarAction(const std::shared_ptr<QVPublishAtom>& atom) {
    if (atom) {
        QVPostNavigation::pushUserHomePage(navigationController(), atom->author);
    }
}

std::optional<NSAttributedString> ActivityHistoryViewController::titleForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVCommentListViewController::shadowedText("MY_ACTIVITY_HISTORY_EMPTY_NOW", UIFont::systemFontOfSize(15),
                                                     QVColors::kLightGrey);
}

}  // namespace quelto
