/*
 * Builds the detail page around atom_ and keeps it in step with the server. setPublishAtom stores
 * the post, viewDidLoad builds the parts and starts a pull, and the pull refreshes the post and
 * asks for its comments, in that order when the post is known only by its share id. A successful
 * refresh swaps atom_ for the shared instance and redraws; a failed one shows an alert or closes
 * the page. The header card reports taps through handlers that hold the page weakly, so late
 * answers and taps end quietly once the page is gone.
 */
#include "discover/DiscoverItemViewController.h"

#include <chrono>
#include <typeinfo>

#include "BaseUI-Kit/QVBtn.h"
#include "chat/QVInputView.h"
#include "comments/QVCommentManager.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "discover/QVDiscoversManager.h"
#include "feed/FeedCellFactory.h"
#include "feed/QVCellCard.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "media/AudioManager.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "ui/ActionSheet.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIScreenEdgePanGestureRecognizer.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITouch.h"

namespace quelto {

namespace {

constexpr double kNavButtonSide = 40;
constexpr double kNavButtonTop = 24;

std::shared_ptr<QVBtn> navImageButton(CGRect frame, const char* image, const char* pressed, double side,
                                      UIView* bar) {
    auto button = QVUtils::insertTextBtn(frame, "", bar);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(pressed), UIControlStateHighlighted);
    button->setImageWidth(side);
    button->setImageHeight(side);
    return button;
}

}  // namespace

DiscoverItemViewController::~DiscoverItemViewController() {
    // getHeaderView shares ownership of the row, so it may outlive the page; its observations are
    // ended here instead of being left to its own destruction.
    if (cell_) {
        cell_->cleanKVO();
    }
    debugLog("DiscoverItemViewController dealloc");
}

std::weak_ptr<DiscoverItemViewController> DiscoverItemViewController::weakPage() {
    // Needs the page to be owned by a shared_ptr already, so it cannot be used from a constructor
    // or the destructor.
    return std::static_pointer_cast<DiscoverItemViewController>(shared_from_this());
}

std::function<void(const std::shared_ptr<QVPublishAtom>&)> DiscoverItemViewController::pageAction(
    void (DiscoverItemViewController::*action)(const std::shared_ptr<QVPublishAtom>&)) {
    return [weak = weakPage(), action](const std::shared_ptr<QVPublishAtom>& post) {
        // The locked pointer keeps the page alive until the action returns, even if the action
        // makes its other owners let go.
        if (const auto page = weak.lock()) {
            ((*page).*action)(post);
        }
    };
}

void DiscoverItemViewController::setPublishAtom(std::shared_ptr<QVPublishAtom> atom) {
    atom_ = std::move(atom);
    // A missing count is treated as 0, so a post whose count is not known yet starts with the "no
    // comments" text allowed.
    needShowNoCommentText_ = atom_ && atom_->comment_count.get().value_or(0) <= 0;
    waitsForPostId_ = atom_ && atom_->share_uuid;
}

// Loading.

void DiscoverItemViewController::viewDidLoad() {
    QVCommentListViewController::viewDidLoad();
    if (!atom_) {
        // An empty post stands in when none was set, since the steps below dereference atom_
        // without a check.
        atom_ = std::make_shared<QVPublishAtom>();
    }
    view()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    addPublicComments(QVCommentManager::sharedInstance().getPublishComments(*atom_), true);
    // The title bar is built before the pull at the end, because refreshed() updates
    // activityShowBtn_ without checking that it exists.
    setupNavigationBar();
    setupUI();
    setupInputView();
    reloadData();
    setupImageBrowerNotification();
    observeComments();
    observeSignedInUser();
    triggerRefresh();
}

void DiscoverItemViewController::setupNavigationBar() {
    setupNav(NSLocalizedString("PUBLIC_ATOM_DETAIL_TITLE"));
    UINavigationBar* bar = navigationBar();
    const double width = bar->frame().size.width;
    // The two buttons stand side by side from the right edge: on a bar 320 wide, "more" starts at
    // x 280 and the activity button at 240.
    navRightBtn_ = navImageButton(CGRectMake(width - kNavButtonSide, kNavButtonTop, kNavButtonSide, kNavButtonSide),
                                  "ellipsis", "ellipsis_press", 28, bar);
    navRightBtn_->setAccessibilityLabel(NSLocalizedString("GLOBAL_MORE"));
    navRightBtn_->addTarget(this, &DiscoverItemViewController::moreAction, UIControlEventTouchUpInside);
    activityShowBtn_ =
        navImageButton(CGRectMake(width - 2 * kNavButtonSide, kNavButtonTop, kNavButtonSide, kNavButtonSide),
                       "show", "show-press", 24, bar);
    activityShowBtn_->setAccessibilityLabel(NSLocalizedString("ACTIVITY_SHOW_TITLE"));
    activityShowBtn_->addTarget(this, &DiscoverItemViewController::activityShowAction, UIControlEventTouchUpInside);
    updateActivityShowButton();
}

// Only for an activity the user joined.
void DiscoverItemViewController::updateActivityShowButton() {
    // An unset join state hides the button. The test runs again after each successful refresh,
    // since the fetched post can bring another kind or join state.
    const bool joinedActivity =
        atom_->getAtomType() == QVPublishAtom::kAtomActivity && atom_->joined.get().value_or(false);
    activityShowBtn_->setHidden(!joinedActivity);
}

void DiscoverItemViewController::triggerRefresh() {
    if (pullToRefreshView()) {
        pullToRefreshView()->triggerRefresh();
    }
}

// A post known only by its share id has its comments asked for once its refresh gave its id.
void DiscoverItemViewController::sendGetFirstPageDataCommand() {
    updatePublishAtom();
    // For a post that has its id, both requests go out in the same pull. Otherwise refreshed()
    // sends the comment request later.
    if (!waitsForPostId_) {
        sendGetCommentCommandToServer();
    }
}

// The header row.

std::shared_ptr<UIView> DiscoverItemViewController::getHeaderView() {
    setupHeaderView();
    return cell_;
}

void DiscoverItemViewController::setupHeaderView() {
    // The old row's observations end before it is replaced; a reload would otherwise leave a
    // discarded row still reacting to the post.
    if (cell_) {
        cell_->cleanKVO();
    }
    const double width = tableView->frame().size.width;
    cell_ = FeedCellFactory::make(*atom_);
    cell_->setTableViewWidth(width);
    cell_->setLimitLine(false);
    cell_->setHideNotice(false);
    cell_->setHideStick(true);
    cell_->setShowFriendJoin(true);
    cell_->setPublicAtomID(atom_);
    wireHeaderHandles(*cell_);
    auto tap = QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, cell_.get());
    tap->setDelegate(this);
    const AtomHeightParam param{static_cast<float>(width), false, false, true};
    // The height is computed for the same table width the row was given, as the text wraps by
    // width; another width would cut the row short or leave a gap.
    cell_->setFrame(CGRectMake(0, 0, width, QVCellCard::computePublicAtomHeight(*atom_, param)));
}

// The page owns the card and the card owns these handlers, so each one captures the page weakly. A
// strong capture would form a cycle and neither would ever be freed.
void DiscoverItemViewController::wireHeaderHandles(QVCellCard& card) {
    card.avatarAction = pageAction(&DiscoverItemViewController::avatarActionFromPublish);
    card.applyActivityHandle = pageAction(&DiscoverItemViewController::applyActivity);
    card.inviteFriendsHandle = pageAction(&DiscoverItemViewController::inviteFriendsToActivity);
    card.voteHandle = [weak = weakPage()](const std::shared_ptr<QVPublishAtom>& post, bool flag) {
        if (const auto page = weak.lock()) {
            page->voted(post, flag);
        }
    };
    card.shareHandle = [weak = weakPage()](const std::shared_ptr<QVPublishAtom>&) {
        if (const auto page = weak.lock()) {
            page->shareAction();
        }
    };
    card.showActivityDetailHandle = pageAction(&DiscoverItemViewController::showActivityDetailAction);
    card.showFriendsJoinedHandle = pageAction(&DiscoverItemViewController::showFriendsJoinedDetailAction);
    card.showJoinedMembersHandle = pageAction(&DiscoverItemViewController::showJoinedMembersDetailAction);
    card.locationHandle = pageAction(&DiscoverItemViewController::locationAction);
    card.enrollStateChangeHandle = [weak = weakPage()](const std::shared_ptr<QVPublishAtom>&) {
        if (const auto page = weak.lock()) {
            // Redraws at once from the post as it stands, then fetches it; the answer redraws the
            // row again with the server's state.
            page->reloadData();
            page->updatePublishAtom();
        }
    };
}

// The header is made again for the vote's result bars, after the card's own work is done.
void DiscoverItemViewController::voted(const std::shared_ptr<QVPublishAtom>& post, bool flag) {
    // The post and flag are copied into the task, as the card's call is over when it runs. If the
    // page has gone by then, the opener's vote handle is not called either.
    DispatchQueue::main().async([weak = weakPage(), post, flag] {
        const auto page = weak.lock();
        if (!page) {
            return;
        }
        page->reloadData();
        if (page->voteHandle_) {
            page->voteHandle_(post, flag);
        }
    });
}

// Refreshing the post.

void DiscoverItemViewController::updatePublishAtom() {
    // The ticks the user set on vote options before the refresh survive it. (A like and the
    // comments sent or deleted while it is on its way are the post's own changes, which the
    // refresh's older copy leaves alone.)
    auto before = std::make_shared<QVPublishAtom>();
    // A separate copy is needed because atom_ itself is handed to the refresh and may be changed
    // by it.
    before->copyPublishAtom(*atom_);
    const std::weak_ptr<DiscoverItemViewController> weak = weakPage();
    QVDiscoversManager::sharedInstance().updatePublishAtom(
        atom_, GlobalData::sharedInstance().user(),
        [weak, before](const std::shared_ptr<QVPublishAtom>&) {
            if (const auto page = weak.lock()) {
                // The order matters: the shared instance replaces atom_, the saved ticks go onto
                // it, and only then does refreshed() build the header from it. Redrawing earlier
                // would show the row without the user's ticks.
                page->atom_ = QVPublishAtomManger::sharedInstance().getPublishAtom(page->atom_);
                page->atom_->copyVoteStates(*before);
                page->refreshed();
            }
        },
        [weak](std::int32_t code, const std::shared_ptr<QVPublishAtom>&) {
            if (const auto page = weak.lock()) {
                page->refreshFailed(code);
            }
        });
}

void DiscoverItemViewController::refreshed() {
    reloadData();
    updateActivityShowButton();
    if (waitsForPostId_) {
        // Cleared before the request, so this deferred fetch happens once; later pulls ask for
        // comments directly.
        waitsForPostId_ = false;
        sendGetCommentCommandToServer();
    }
}

void DiscoverItemViewController::refreshFailed(std::int32_t code) {
    // No comment request was sent in this case, so nothing else would end the pull. The flag stays
    // set, and the next pull again waits for the post's id.
    if (waitsForPostId_) {
        stopPullRefresh();
    }
    // Offline, the no-network alert already says why; a failure toast would cover it.
    if (code == kSilentFetchCode || (code == 0 && !QVUtils::checkNetWorkEnable(false))) {
        return;
    }
    // Only a 404 means the post is gone and closes the page. Other failures that get this far show
    // a toast and leave the content in place.
    if (code == 404) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_NO_EXIST"));
        closeWhenGone();
        return;
    }
    QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_GET_DETAIL_FAIL"));
}

void DiscoverItemViewController::closeWhenGone() {
    // Several refreshes can fail with 404 before the delay is over; the flag, never reset, lets
    // only the first schedule the closing.
    if (closing_) {
        return;
    }
    closing_ = true;
    const auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kNotFoundCloseSeconds));
    // The task holds the page weakly, so waiting out the delay does not keep alive a page the user
    // has already left.
    DispatchQueue::main().after(delay, [weak = weakPage()] { closeIfStacked(weak); });
}

// A page the user already left is not closed again, and one under another screen leaves the
// stack without that screen.
void DiscoverItemViewController::closeIfStacked(const std::weak_ptr<DiscoverItemViewController>& weak) {
    if (const auto page = weak.lock()) {
        page->leaveNavigationStack();
    }
}

void DiscoverItemViewController::cancelAction() {
    AudioManager::sharedInstance().stopAudio();
    base_cleanKVO();
    QVCommentListViewController::cancelAction();
}

// Taps and the keyboard.

bool DiscoverItemViewController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) {
    // The edge swipe is let through first, so it neither runs tapAction nor loses its touch. For
    // other recognizers tapAction runs right here, as the touch is offered, because returning
    // false keeps it from them. A touch whose view is the table itself skips tapAction; one on a
    // view inside a row does not.
    if (dynamic_cast<UIScreenEdgePanGestureRecognizer*>(recognizer)) {
        return true;
    }
    if (!touch || !dynamic_cast<UITableView*>(touch->view)) {
        tapAction();
    }
    return false;
}

// People.

void DiscoverItemViewController::avatarActionFromPublish(const std::shared_ptr<QVPublishAtom>& post) {
    // A post can arrive without its author, in which case the tap does nothing.
    if (post && post->author) {
        openUserPage(post->author);
    }
}

}  // namespace quelto
