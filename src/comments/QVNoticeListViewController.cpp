/*
 * Drives both notice lists from one template, with NoticeScreenKind supplying what differs.
 * Loading the screen shows the notices the manager already holds and then triggers a pull; the
 * page requests answer into pageAnswered, which stops the waiting control and reloads the table.
 * The reload makes the table count its rows, and that count is where the manager's list is copied
 * into atomArray. Row lookups and taps read this copy, so they agree with what the table counted.
 */
#include "comments/QVNoticeListViewController.h"

#include "comments/LikeCommentManager.h"
#include "comments/QVCommentListViewController.h"
#include "comments/QVCommentPushMsgResponse.h"
#include "comments/QVNoticeCell.h"
#include "feed/QVPostNavigation.h"
#include "people/QVUser.h"
#include "publishing/QVLikePushMsgResponse.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"

namespace quelto {

namespace {

// What sets the two lists apart: the bar's title, the manager's list with its two page
// requests, and the placeholder's title.
template <class Notice>
struct NoticeScreenKind;

// The requests and the list are stored as pointers to members of LikeCommentManager and called on
// its shared instance. All three must belong to the same kind of notice, or a pull would fill one
// list while the table shows the other.
template <>
struct NoticeScreenKind<QVLikePushMsgResponse> {
    static constexpr const char* kTitle = "CHAT_NEW_LIKE";
    static constexpr const char* kEmptyTitle = "CHAT_NO_LIKES";
    static constexpr auto kFirstPage = &LikeCommentManager::requestLikesFromServer;
    static constexpr auto kNextPage = &LikeCommentManager::getNextPageLikes;
    static constexpr auto kList = &LikeCommentManager::getLikes;
};

template <>
struct NoticeScreenKind<QVCommentPushMsgResponse> {
    static constexpr const char* kTitle = "CHAT_NEW_COMMENT";
    static constexpr const char* kEmptyTitle = "CHAT_NO_COMMENTS";
    static constexpr auto kFirstPage = &LikeCommentManager::requestCommentsFromServer;
    static constexpr auto kNextPage = &LikeCommentManager::getNextPageComments;
    static constexpr auto kList = &LikeCommentManager::getComments;
};

template <class Notice>
const std::vector<std::shared_ptr<Notice>>& managerNotices() {
    // Gives a reference to the manager's own list, not a snapshot; the screen copies it into
    // atomArray before using it by row.
    return (LikeCommentManager::sharedInstance().*NoticeScreenKind<Notice>::kList)();
}

}  // namespace

template <class Notice>
void QVNoticeListViewController<Notice>::viewDidLoad() {
    QVBaseTableViewController<Notice>::viewDidLoad();
    this->view()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    // Filled before the first reload, so notices from an earlier request are there without waiting
    // for the network.
    this->atomArray->replaceAllObjects(managerNotices<Notice>());
    this->setupNav(NSLocalizedString(NoticeScreenKind<Notice>::kTitle));
    this->setupUI();
    this->tableView->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    // What the manager holds shows at once, also when the first page fails.
    this->reloadTableView();
    // The manager answers at once when there is no next page.
    this->enableLoadMoreRefresh(true);
    // Comes last because the answer reloads the table, which has to be set up by then.
    this->pullToRefreshView()->triggerRefresh();
}

template <class Notice>
void QVNoticeListViewController<Notice>::sendGetFirstPageDataCommand() {
    // The request may outlive the screen. The handler locks the weak pointer and casts it back to
    // this class; once the screen is gone the lock gives null and the answer is ignored here.
    std::weak_ptr<UIViewController> weak = this->weak_from_this();
    (LikeCommentManager::sharedInstance().*NoticeScreenKind<Notice>::kFirstPage)([weak](bool success) {
        if (auto self = std::dynamic_pointer_cast<QVNoticeListViewController>(weak.lock())) {
            self->pageAnswered(success, true);
        }
    });
}

template <class Notice>
void QVNoticeListViewController<Notice>::sendGetNextPageDataCommand() {
    std::weak_ptr<UIViewController> weak = this->weak_from_this();
    (LikeCommentManager::sharedInstance().*NoticeScreenKind<Notice>::kNextPage)([weak](bool success) {
        if (auto self = std::dynamic_pointer_cast<QVNoticeListViewController>(weak.lock())) {
            self->pageAnswered(success, false);
        }
    });
}

template <class Notice>
void QVNoticeListViewController<Notice>::pageAnswered(bool success, bool firstPage) {
    // Asks the manager rather than atomArray, whose copy stays old until the table counts again.
    // It is set before the reload, and after a failure too.
    this->needShowEmptyView = managerNotices<Notice>().empty();
    // Each request has its own control, and it must stop on failure as well, or it would keep
    // spinning. The table reloads just on success.
    if (firstPage) {
        this->stopPullRefresh();
    } else {
        this->stopLoadMoreRefresh();
    }
    if (success) {
        this->reloadTableView();
    }
}

template <class Notice>
std::size_t QVNoticeListViewController<Notice>::tableViewNumberOfRowsInSection(UITableView* /*tableView*/,
                                                                              std::size_t /*section*/) {
    // Copying at the count keeps row numbers steady: if the table counted 20 rows and the
    // manager's list then changes, row 3 still means the same notice until the next count.
    this->atomArray->replaceAllObjects(managerNotices<Notice>());
    return this->atomArray->count();
}

template <class Notice>
std::shared_ptr<Notice> QVNoticeListViewController<Notice>::noticeAt(NSIndexPath indexPath) const {
    // Valid for rows of the latest count; the index is not compared with the manager's current
    // list.
    return this->atomArray->objectAtIndex(indexPath.row);
}

template <class Notice>
void QVNoticeListViewController<Notice>::tableViewDidSelectRowAtIndexPath(UITableView* /*tableView*/,
                                                                         NSIndexPath indexPath) {
    const std::shared_ptr<Notice> notice = noticeAt(indexPath);
    // The notice carries the post's id in `object`, and the post itself is looked up at the tap. A
    // null notice takes the same way out as a post that is not found.
    const std::shared_ptr<QVPublishAtom> post =
        notice ? QVPublishAtomManger::sharedInstance().getPublishAtom(notice->object) : nullptr;
    if (!post) {
        // A notice of a post that is gone has nowhere to lead.
        debugLog("notice without a post; nothing to open");
        return;
    }
    UINavigationController* navigation = this->navigationController();
    if (post->isActivity()) {
        QVPostNavigation::pushActivityDetail(navigation, post);
    } else {
        QVPostNavigation::pushPostDetail(navigation, post, {});
    }
}

// Gives null both for a null user and when no home page of that user is on the stack, so a caller
// that must tell these apart checks the user first, as avatarAction does.
template <class Notice>
UIViewController* QVNoticeListViewController<Notice>::findPushTarget(const std::shared_ptr<QVUser>& user) const {
    return user ? QVPostNavigation::findNewestUserHomePage(this->navigationController(), user->id) : nullptr;
}

template <class Notice>
void QVNoticeListViewController<Notice>::avatarAction(const std::shared_ptr<QVUser>& user) {
    if (!user) {
        return;
    }
    // Going back to an open page keeps the stack from growing when someone moves between a home
    // page and this list again and again. The pop removes the screens above that page.
    if (UIViewController* open = findPushTarget(user)) {
        this->navigationController()->popToViewController(open, true);
    } else {
        pushUserHomePage(user);
    }
}

template <class Notice>
void QVNoticeListViewController<Notice>::pushUserHomePage(const std::shared_ptr<QVUser>& user) {
    debugLog("user home page asked for user ", user->id);
    QVPostNavigation::pushUserHomePage(this->navigationController(), user);
}

template <class Notice>
void QVNoticeListViewController<Notice>::wireAvatarAction(QVNoticeCell& cell) {
    // The screen owns the table and through it the rows, so a strong pointer in the row's action
    // would form a cycle and keep the screen alive. Setting the action replaces the earlier one,
    // so wiring a reused row again is fine.
    std::weak_ptr<UIViewController> weak = this->weak_from_this();
    cell.setAvatarAction([weak](const std::shared_ptr<QVUser>& user) {
        if (auto self = std::dynamic_pointer_cast<QVNoticeListViewController>(weak.lock())) {
            self->avatarAction(user);
        }
    });
}

template <class Notice>
std::shared_ptr<UIImage> QVNoticeListViewController<Notice>::imageForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"), CGSizeMake(200, 150));
}

template <class Notice>
std::optional<NSAttributedString> QVNoticeListViewController<Notice>::titleForEmptyDataSet(
    UIScrollView* /*scrollView*/) {
    return QVCommentListViewController::shadowedText(NoticeScreenKind<Notice>::kEmptyTitle,
                                                     UIFont::boldSystemFontOfSize(18), UIColor::fromRGB(46, 183, 144));
}

// The member definitions are in this source file and the header declares these instances extern,
// so each notice kind needs a line here. A further kind also needs its own NoticeScreenKind, whose
// general form has no definition.
template class QVNoticeListViewController<QVLikePushMsgResponse>;
template class QVNoticeListViewController<QVCommentPushMsgResponse>;

}  // namespace quelto
