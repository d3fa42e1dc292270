#include "feed/QVBasePublishTableViewController.h"

#include <algorithm>
#include <limits>

#include "BaseUI-Kit/QVBaseView.h"
#include "core/JsonMapper.h"
#include "core/QVDBManager.h"
#include "core/RestCall.h"
#include "core/SignInSession.h"
#include "discover/QVDiscoversManager.h"
#include "feed/QVFeedMerge.h"
#include "feed/QVPostNavigation.h"
#include "foundation/DispatchQueue.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishAtomRelation.h"
#include "publishing/QVPublishFailedNotificationView.h"
#include "publishing/QVPublishManager.h"

namespace quelto {

namespace {

// A total from outside, as the 32-bit count the list keeps.
std::int32_t listTotal(std::optional<std::int64_t> count) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(count.value_or(0), 0, std::numeric_limits<std::int32_t>::max()));
}

// Measures the rows of a page's posts, which are still the answer's own (the post cache hands
// what they measured to the posts' shared instances), while the list that asked lives.
void measureRowsOf(const QVPublishAtomListResponse& answer,
                   const std::function<void(QVPublishAtom&)>& measure,
                   const std::weak_ptr<UIViewController>& list) {
    for (const auto& atom : answer.data) {
        // Only asked, never locked: the list's last owner must not be this thread.
        if (list.expired()) {
            return;
        }
        if (atom) {
            measure(*atom);
        }
    }
}

}  // namespace

std::shared_ptr<QVBasePublishTableViewController> QVBasePublishTableViewController::lockFeed(
    const std::weak_ptr<UIViewController>& weak) {
    return std::static_pointer_cast<QVBasePublishTableViewController>(weak.lock());
}

void QVBasePublishTableViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    setupImageBrowerNotification();
    setupPublishResultNotification();
}

void QVBasePublishTableViewController::setupPublishResultNotification() {
    const auto postOf = [](const Notification& notification) {
        const auto atom = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
        return atom ? *atom : nullptr;
    };
    observeBroadcast(
        QVPublishManager::kPostSucceed,
        [this, postOf](const Notification& notification) { publishSucced(postOf(notification)); });
    observeBroadcast(
        QVPublishManager::kPostFailed,
        [this, postOf](const Notification& notification) { publishFailed(postOf(notification)); });
    observeBroadcast(
        QVDiscoversManager::kPublishAtomDeleteNotification,
        [this, postOf](const Notification& notification) { publishDelete(postOf(notification)); });
}

void QVBasePublishTableViewController::viewDidAppear(bool animated) {
    QVBaseTableViewController::viewDidAppear(animated);
    refreshOnAppear();
}

void QVBasePublishTableViewController::refreshOnAppear() {
    autoPullToRefresh();
}

UIViewController* QVBasePublishTableViewController::getImageBrowerContainViewController() {
    return navigationController();
}

void QVBasePublishTableViewController::cancelAction() {
    clearPublishingHeaderView();
    QVBaseTableViewController::cancelAction();
}

void QVBasePublishTableViewController::tableViewDidSelectRowAtIndexPath(UITableView* /*tableView*/,
                                                                        NSIndexPath indexPath) {
    const std::shared_ptr<QVPublishAtom> atom = atomArray->objectAtIndex(indexPath.row);
    if (!atom) {
        return;
    }
    if (atom->publishState.get().value_or(0) != 0) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_ALERT_PUBLISHING"));
        return;
    }
    if (contentElementType == QVPublishAtom::kTypeActivity) {
        QVPostNavigation::pushActivityDetail(navigationController(), atom);
        return;
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    QVPostNavigation::pushPostDetail(navigationController(), atom,
                                     [weak](const std::shared_ptr<QVPublishAtom>&, bool) {
                                         if (auto self = lockFeed(weak)) {
                                             self->reloadTableView();
                                         }
                                     });
}

// The list.

bool QVBasePublishTableViewController::isSamePost(const QVPublishAtom& one,
                                                  const QVPublishAtom& other) {
    if (one.id != 0 && one.id == other.id) {
        return true;
    }
    return one.uuid && other.uuid && !one.uuid->empty() && *one.uuid == *other.uuid;
}

void QVBasePublishTableViewController::clearAtoms() {
    atomArray->removeAllObjects();
    if (tableView) {
        tableView->reloadData();
    }
}

bool QVBasePublishTableViewController::checkAtomExistByPublish(
    const std::shared_ptr<QVPublishAtom>& atom) {
    const std::vector<std::shared_ptr<QVPublishAtom>> listed = atomArray->allObjects();
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (isSamePost(*listed[index], *atom)) {
            atomArray->replaceObjectAtIndex(index, atom);
            return true;
        }
    }
    return false;
}

void QVBasePublishTableViewController::mergeAtoms(
    const std::vector<std::shared_ptr<QVPublishAtom>>& atoms, bool front) {
    if (atoms.empty()) {
        return;
    }
    // A row holds the post cache's instance of its post: the post's page, its cards and every
    // later page change that one.
    // Posts merged on their own (a post just sent) are as fresh as now.
    QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
    listAtoms(cache.mergePage(atoms, cache.stampNow()), front);
}

void QVBasePublishTableViewController::listAtoms(
    const std::vector<std::shared_ptr<QVPublishAtom>>& shared, bool front) {
    atomArray->replaceAllObjects(
        QVFeedMerge::merged(atomArray->allObjects(), shared,
                            front ? QVFeedMerge::NewAt::Front : QVFeedMerge::NewAt::End));
}

void QVBasePublishTableViewController::addAtoms(
    const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    mergeAtoms(atoms, false);
}

void QVBasePublishTableViewController::addAtomsAtFront(
    const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    mergeAtoms(atoms, true);
}

void QVBasePublishTableViewController::deleteAtom(const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return;
    }
    const std::vector<std::shared_ptr<QVPublishAtom>> listed = atomArray->allObjects();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const auto& entry) { return isSamePost(*entry, *atom); });
    if (found != listed.end()) {
        atomArray->removeObjectAtIndex(static_cast<std::size_t>(found - listed.begin()));
    }
}

// Broadcasts.

bool QVBasePublishTableViewController::acceptsSentPost(const QVPublishAtom& atom) const {
    return atom.type && *atom.type >= 0 &&
           static_cast<std::uint32_t>(*atom.type) == contentElementType;
}

void QVBasePublishTableViewController::publishSucced(const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom || !acceptsSentPost(*atom)) {
        return;
    }
    addAtomsAtFront({atom});
    if (firstPageAsked_) {
        sentWhileFirstPageAsked_.push_back(atom);
    }
    reloadTableView();
}

void QVBasePublishTableViewController::publishFailed(
    const std::shared_ptr<QVPublishAtom>& /*atom*/) {
    reloadTableView();
}

void QVBasePublishTableViewController::publishDelete(const std::shared_ptr<QVPublishAtom>& atom) {
    deleteAtom(atom);
    reloadTableView();
}

// The stored list.

void QVBasePublishTableViewController::readRelationTable(
    const std::string& key, std::function<void(std::shared_ptr<QVPublishAtomRelation>)> block) {
    QVDBManager::sharedInstance().getReleation(key, std::move(block));
}

void QVBasePublishTableViewController::preLoadPublishData(const QVPublishAtomRelation& relation) {
    totoalCourseNum = listTotal(relation.count);
    curPage = relation.page;
    QVFeedMerge list(atomArray->allObjects());
    for (const auto& stored :
         relation.data.value_or(std::vector<std::shared_ptr<QVPublishAtom>>{})) {
        // A post the screen heard of before the list was read stays as it came; one deleted
        // since the list was stored is left out.
        if (stored && !list.contains(*stored)) {
            if (auto shared = QVPublishAtomManger::sharedInstance().adoptPublishAtom(stored)) {
                list.append(shared);
            }
        }
    }
    atomArray->replaceAllObjects(list.takeList());
    lastestUpdateTime = relation.getLastRefreshDate();
}

void QVBasePublishTableViewController::syncRelationTable(const std::string& key) {
    QVPublishAtomRelation head;
    head.count = totoalCourseNum;
    // A copy: the page is written on the database's queue.
    head.page = curPage ? std::make_shared<QVPage>(*curPage) : nullptr;
    if (lastestUpdateTime) {
        head.setLastRefreshDate(*lastestUpdateTime);
    }
    listStore_.store(key, atomArray, head);
}

void QVBasePublishTableViewController::loadStoredList() {
    if (relationKey().empty()) {
        showStoredList(nullptr);
        return;
    }
    showWaittingViewWithOutAutoDismiss();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    readRelationTable(relationKey(), [weak](std::shared_ptr<QVPublishAtomRelation> relation) {
        if (auto self = lockFeed(weak)) {
            self->showStoredList(relation);
        }
    });
}

void QVBasePublishTableViewController::showStoredList(
    const std::shared_ptr<QVPublishAtomRelation>& relation) {
    hideWaittingView();
    if (relation) {
        preLoadPublishData(*relation);
    }
    setupUI();
    didBuildTable();
    // The rows the platform's table would load at its first layout.
    tableView->reloadData();
    // The screen may have appeared while the list was read, before there was a table to refresh.
    if (isAppearing()) {
        refreshOnAppear();
    }
}

// The banners of posts in flight.

void QVBasePublishTableViewController::reloadTableView() {
    clearPublishingHeaderView();
    if (tableView) {
        QVBaseTableViewController::reloadTableView();
    }
}

void QVBasePublishTableViewController::clearPublishingHeaderView() {
    if (!tableView || !tableView->tableHeaderView()) {
        return;
    }
    const std::shared_ptr<UIView> header = tableView->tableHeaderView();
    const std::vector<std::shared_ptr<UIView>> subviews = header->subviews();
    for (auto view = subviews.rbegin(); view != subviews.rend(); ++view) {
        if (auto* banner = dynamic_cast<QVPublishFailedNotificationView*>(view->get())) {
            banner->base_cleanKVO();
            banner->removeFromSuperview();
        }
    }
    header->removeFromSuperview();
    tableView->setTableHeaderView(nullptr);
}

std::shared_ptr<UIView> QVBasePublishTableViewController::getPublishingAtomView(
    const std::vector<std::shared_ptr<QVPublishAtom>>& atoms) {
    const double width = tableView ? tableView->frame().size.width : view()->frame().size.width;
    const double bannerHeight = QVPublishFailedNotificationView::kHeight;
    auto header = std::make_shared<QVBaseView>(CGRectMake(0, 0, width, 0));
    std::weak_ptr<UIViewController> weak = weak_from_this();
    int banners = 0;
    for (const auto& atom : atoms) {
        // Stacked by the banners made, so a sent post leaves no gap.
        auto banner = QVPublishFailedNotificationView::initWithFrame(
            CGRectMake(0, bannerHeight * banners, width, bannerHeight), atom);
        if (!banner) {
            continue;
        }
        banner->setReloadHandle([weak](const std::shared_ptr<QVPublishAtom>&) {
            if (auto self = lockFeed(weak)) {
                self->reloadTableView();
            }
        });
        header->addSubview(banner);
        ++banners;
    }
    header->setFrame(CGRectMake(0, 0, width, bannerHeight * banners));
    return header;
}

// Paging.

void QVBasePublishTableViewController::sendGetFirstPageDataCommand() {
    firstPageAsked_ = true;
    sentWhileFirstPageAsked_.clear();
    requestPage(firstPageURL(), Page::First);
}

void QVBasePublishTableViewController::sendGetNextPageDataCommand() {
    // No next page, or one elsewhere than the API: the list ends here and nothing is sent.
    std::optional<std::string> next = nextPageURL();
    if (!next) {
        stopLoadMoreRefresh();
        return;
    }
    requestPage(std::move(*next), Page::Next);
}

std::shared_ptr<DispatchQueue> QVBasePublishTableViewController::pageQueue() {
    if (!pageQueue_) {
        pageQueue_ = DispatchQueue::createSerial("com.quelto.feed.pages");
    }
    return pageQueue_;
}

// A page's answer is read into posts, and their rows measured, on the list's own queue, never on
// the callback queue, where every other answer (a like's) would wait behind a page of thousands;
// the list takes the page on the main thread after.
void QVBasePublishTableViewController::requestPage(std::string url, Page page) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RestCall<QVPublishAtomListResponse>{
        .request = {.url = std::move(url), .readingQueue = pageQueue()},
        .onSuccess =
            [weak, measure = rowMeasure()](QVPublishAtomListResponse& answer) {
                if (measure) {
                    measureRowsOf(answer, measure, weak);
                }
            },
        .completion =
            [weak, page, askedAt = QVPublishAtomManger::sharedInstance().stampNow()](
                const RestCall<QVPublishAtomListResponse>::Result& result) {
                auto self = lockFeed(weak);
                if (!self) {
                    return;
                }
                if (result.success && result.response) {
                    self->acceptPage(*result.response, page, askedAt);
                } else {
                    self->pageNotTaken(page);
                }
            },
    }
        .send();
}

void QVBasePublishTableViewController::pageNotTaken(Page page) {
    stopPageAnimation(page);
    firstPageAnswered(page);
}

// A page asked for before a post was sent may come back without it: the post stays on top.
void QVBasePublishTableViewController::keepPostsSentSinceAsked() {
    if (sentWhileFirstPageAsked_.empty()) {
        return;
    }
    const QVFeedMerge listed(atomArray->allObjects());
    std::vector<std::shared_ptr<QVPublishAtom>> missing;
    for (const auto& sent : sentWhileFirstPageAsked_) {
        if (!listed.contains(*sent)) {
            missing.push_back(sent);
        }
    }
    addAtomsAtFront(missing);
}

void QVBasePublishTableViewController::stopPageAnimation(Page page) {
    page == Page::First ? stopPullRefresh() : stopLoadMoreRefresh();
}

void QVBasePublishTableViewController::firstPageAnswered(Page page) {
    if (page == Page::First) {
        firstPageAsked_ = false;
        sentWhileFirstPageAsked_.clear();
    }
}

// The post cache takes the page's posts as they come, so that a change or a page coming later
// lands on them, and merges its copies of posts it held a turn at a time; the list takes the
// instances at the turn after that, so that no step of a long page holds the main loop for long.
void QVBasePublishTableViewController::acceptPage(const QVPublishAtomListResponse& answer,
                                                  Page page, QVPublishAtomManger::Stamp askedAt) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    QVPublishAtomManger::sharedInstance().mergePage(
        answer.data, askedAt,
        [weak, page, count = answer.count,
         cursor = answer.page ? std::make_shared<QVPage>(*answer.page) : nullptr,
         session = SignInSession()](std::vector<std::shared_ptr<QVPublishAtom>> shared) {
            DispatchQueue::main().async(
                [weak, page, session,
                 taken = Answer{.posts = std::move(shared), .count = count, .cursor = cursor}] {
                    auto self = lockFeed(weak);
                    if (self && session.isCurrent("a feed's page")) {
                        self->listPage(taken, page);
                    }
                });
        });
}

void QVBasePublishTableViewController::listPage(const Answer& answer, Page page) {
    totoalCourseNum = listTotal(answer.count);
    curPage = answer.cursor;
    if (page == Page::First) {
        needShowEmptyView = answer.count.value_or(0) == 0;
        didAcceptFirstPage();
        clearAtoms();
    }
    listAtoms(answer.posts, false);
    if (page == Page::First) {
        keepPostsSentSinceAsked();
        didMergeFirstPage();
    }
    if (!relationKey().empty()) {
        syncRelationTable(relationKey());
    }
    enableLoadMoreRefresh(nextPageURL().has_value());
    stopPageAnimation(page);
    reloadTableView();
    firstPageAnswered(page);
}

}  // namespace quelto
