// The activity page's building, its layout pass, its refresh and what it observes.

#include "activities/ActivityDetailViewController.h"

#include <algorithm>
#include <chrono>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/ActivityShareGuideViewController.h"
#include "activities/ReasonViewController.h"
#include "comments/CommentsViewController.h"
#include "comments/QVComment.h"
#include "comments/QVCommentManager.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "discover/QVDiscoversManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "media/CircularProgressView.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishManager.h"
#include "services/UIApplication.h"
#include "ui/ActionSheet.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"

namespace quelto {

namespace {

using Section = ActivityDetailViewController::Section;
using BarOperation = ActivityDetailViewController::Operation;

// A button starts at 24 and is 40 high, so it ends at 64, the foot of the bar (kNavHeight). A step
// of 50 leaves 10 points between neighbours.
constexpr double kActivityNavSide = 40;
constexpr double kActivityNavTop = 24;
constexpr double kActivityNavPicture = 28;
constexpr double kActivityNavStep = 50;
constexpr double kActivityLoadingSide = 28;
constexpr double kActivityLoadingRing = 17;

std::size_t sectionIndex(Section section) { return static_cast<std::size_t>(section); }

// One bit per section: Cover has index 1 and gives 2, CommentPreview has index 16 and gives 65536.
// The mask has 64 bits, so an index must stay below 64.
std::uint64_t sectionBit(Section section) { return std::uint64_t{1} << sectionIndex(section); }

// A bar button of the page: its picture at 28 pt for the normal, pressed and, when it has one,
// disabled states.
std::shared_ptr<QVBtn> activityNavButton(double x, const std::string& picture, bool disablePicture, UIView* bar) {
    auto button = QVUtils::insertTextBtn(CGRectMake(x, kActivityNavTop, kActivityNavSide, kActivityNavSide), "", bar);
    const CGSize side = CGSizeMake(kActivityNavPicture, kActivityNavPicture);
    button->setImage(ActivityDetailStyle::picture(picture.c_str(), side), UIControlStateNormal);
    // The state pictures are found by suffix: "activity_detail_share" needs
    // "activity_detail_share_on" and, when `disablePicture` is set,
    // "activity_detail_share_disable" in the resources.
    button->setImage(ActivityDetailStyle::picture((picture + "_on").c_str(), side), UIControlStateHighlighted);
    if (disablePicture) {
        button->setImage(ActivityDetailStyle::picture((picture + "_disable").c_str(), side), UIControlStateDisabled);
    }
    button->setImageWidth(kActivityNavPicture);
    button->setImageHeight(kActivityNavPicture);
    return button;
}

struct ActivityFloatButtonSpec {
    BarOperation operation;
    const char* picture;
    bool disablePicture;
    void (ActivityDetailViewController::*action)();
};

// The order here sets only the places from left to right: x = 60, 110, 160 and 210, after the back
// button at 10. Each button is stored under its operation's value, so lookups do not depend on
// this order.
constexpr ActivityFloatButtonSpec kActivityFloatButtons[] = {
    {BarOperation::Review, "activity_detail_review", false, &ActivityDetailViewController::reviewAction},
    {BarOperation::Invite, "activity_detail_invite", true, &ActivityDetailViewController::inviteAction},
    {BarOperation::Share, "activity_detail_share", true, &ActivityDetailViewController::shareAction},
    {BarOperation::CheckIn, "activity_detail_checkin", false, &ActivityDetailViewController::checkinAction},
};

}  // namespace

// The scroll view holds the page as its delegate, so the link is cut before the page is gone.
// There is no scroll view when the page was never loaded.
ActivityDetailViewController::~ActivityDetailViewController() {
    if (scrollView_) {
        scrollView_->setDelegate(nullptr);
    }
    debugLog("ActivityDetailViewController dealloc");
}

// The page must already be owned by a shared_ptr, so this cannot be called from the constructor or
// the destructor.
std::weak_ptr<ActivityDetailViewController> ActivityDetailViewController::weakPage() {
    return std::static_pointer_cast<ActivityDetailViewController>(shared_from_this());
}

// The action is queued even when the caller is on the main thread, so it runs after the current
// call returns. The queue holds the page weakly; the lock keeps it alive just for the length of
// the action.
void ActivityDetailViewController::onMainQueue(std::function<void(ActivityDetailViewController&)> action) {
    DispatchQueue::main().async([weak = weakPage(), action = std::move(action)] {
        if (const auto page = weak.lock()) {
            action(*page);
        }
    });
}

// It is 0 until setupUI has made the scroll view, so sections can be laid out only after that.
double ActivityDetailViewController::width() const { return scrollView_ ? scrollView_->frame().size.width : 0; }

// An unset flag counts as not joined, which gives the visitor's column.
bool ActivityDetailViewController::isJoined() const { return atom_->joined.get().value_or(false); }

bool ActivityDetailViewController::isAuthor() const { return atom_->isCreateBySelf(); }

bool ActivityDetailViewController::reviewAllowed() const {
    return isAuthor() && atom_->check_applicant.value_or(false);
}

// Opening.

void ActivityDetailViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The rest of the page reads `atom_` without a check, so a page opened with none gets an empty
    // activity. That one is incomplete and shows the cover only.
    if (!atom_) {
        atom_ = std::make_shared<QVPublishAtom>();
    }
    commentsArray_.clear();
    showsArray_.clear();
    view()->setBackgroundColor(UIColor::whiteColor());
    setupNav();
    setupUI();
    if (isPublishComplete()) {
        updateUI();
    } else {
        setupBasicElement();
    }
    // The bar and the scroll view must exist by now: the refresh shows its indicator in the bar,
    // and its answer lays out sections in the scroll view.
    updatePubishAtom();
    refreshComment();
    refreshActivityShow();
    setupKVO();
    setupNotification();
    setupImageBrowerNotification();
}

// The status bar style belongs to the whole application, so it is changed on each appearance and
// set to light again when the page goes, not once at loading.
void ActivityDetailViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::Default);
}

void ActivityDetailViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::LightContent);
}

// The gate of the layout pass: one missing field is enough to hold back the whole column. An
// activity known only by its id stays at the cover until a refresh has filled it in.
bool ActivityDetailViewController::isPublishComplete() const {
    const QVPublishAtom& post = *atom_;
    return post.title && post.status.get() && post.author && post.text_content &&
           post.create_time && post.activityDetails.get().deadline && post.start_time &&
           post.max_count && post.address;
}

// The bar: no background of its own, so the cover shows through it.
void ActivityDetailViewController::setupNav() {
    navView_ = QVUtils::insertView(CGRectMake(0, 0, view()->frame().size.width, kNavHeight), view());
    UIView* bar = navView_.get();
    returnBtn_ = activityNavButton(10, "activity_detail_return", false, bar);
    QVUtils::nameBackButton(*returnBtn_);
    returnBtn_->addTarget(this, &ActivityDetailViewController::cancelAction, UIControlEventTouchUpInside);
    double x = 10 + kActivityNavStep;
    for (const ActivityFloatButtonSpec& spec : kActivityFloatButtons) {
        auto button = activityNavButton(x, spec.picture, spec.disablePicture, bar);
        button->setAccessibilityLabel(NSLocalizedString(operationKey(spec.operation)));
        button->addTarget(this, spec.action, UIControlEventTouchUpInside);
        // The floating buttons start hidden, as the bar is built before any layout pass has looked
        // at the activity.
        button->setHidden(true);
        floatButtons_[static_cast<std::size_t>(spec.operation)] = std::move(button);
        x += kActivityNavStep;
    }
    // On a page 320 wide the button takes x = 270 to 310. The last floating button ends at 250, so
    // the two do not meet.
    moreBtn_ = activityNavButton(navView_->frame().size.width - 50, "activity_detail_more", false, bar);
    moreBtn_->setAccessibilityLabel(NSLocalizedString("GLOBAL_MORE"));
    moreBtn_->addTarget(this, &ActivityDetailViewController::moreAction, UIControlEventTouchUpInside);
    setupLoadingIndicator();
}

// The pull indicator, in place of the more button while it shows.
void ActivityDetailViewController::setupLoadingIndicator() {
    // Centred on the more button, so that button must be made first. On a page 320 wide its middle
    // is (290, 44), which puts the 28 point indicator at (276, 30).
    const CGRect more = moreBtn_->frame();
    loadingView_ = QVUtils::insertView(CGRectMake(CGRectGetMidX(more) - kActivityLoadingSide / 2,
                                                  CGRectGetMidY(more) - kActivityLoadingSide / 2, kActivityLoadingSide, kActivityLoadingSide),
                                       navView_.get());
    // Half the side as radius, together with the clipping, cuts the square shade below to a disc.
    loadingView_->layer().cornerRadius = kActivityLoadingSide / 2;
    loadingView_->setClipsToBounds(true);
    loadingView_->setHidden(true);
    auto shade = QVUtils::insertView(CGRectMake(0, 0, kActivityLoadingSide, kActivityLoadingSide), loadingView_.get());
    shade->setBackgroundColor(UIColor::fromRGB(50, 50, 50).colorWithAlphaComponent(0.4));
    // (28 - 17) / 2 = 5.5 points on each side centre the ring in the disc.
    const double inset = (kActivityLoadingSide - kActivityLoadingRing) / 2;
    loadingProgressView_ =
        std::make_shared<CircularProgressView>(CGRectMake(inset, inset, kActivityLoadingRing, kActivityLoadingRing));
    loadingProgressView_->trackTintColor = UIColor::whiteColor();
    loadingProgressView_->progressTintColor = ActivityDetailStyle::kOrange;
    loadingProgressView_->thicknessRatio = 0.2;
    loadingProgressView_->setUserInteractionEnabled(false);
    // A fixed share of the ring, not an amount loaded: the indicator is indeterminate.
    loadingProgressView_->setProgress(0.8);
    loadingProgressView_->setIndeterminate(true);
    loadingView_->addSubview(loadingProgressView_);
}

void ActivityDetailViewController::setupUI() {
    // The content starts at the top of the screen, under the page's own bar. Automatic insets
    // would push the cover down.
    automaticallyAdjustsScrollViewInsets = false;
    const CGSize size = view()->frame().size;
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, size.width, size.height));
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setDelegate(this);
    scrollView_->setBackgroundColor(ActivityDetailStyle::kPageGrey);
    view()->addSubview(scrollView_);
    // The scroll view fills the page and was added after the bar, so without this it would cover
    // the bar and take its touches. setupNav must therefore run before setupUI.
    view()->bringSubviewToFront(navView_.get());
}

// The white strip and the cover only, one point taller than the screen so it can be pulled.
void ActivityDetailViewController::setupBasicElement() {
    setupActivityCorverImageView(setupActivityStatusBarBGView(0));
    const CGSize size = scrollView_->frame().size;
    // On a screen 568 high the content is 569 high.
    scrollView_->setContentSize(CGSizeMake(size.width, size.height + 1));
}

// The layout pass.

void ActivityDetailViewController::updateUI() {
    if (!isPublishComplete()) {
        return;
    }
    // Both records describe one pass only. A bit left from the last pass would make clearUIElement
    // keep a section that no longer belongs in the column.
    curVisableViewMask_ = 0;
    columnOrder_.clear();
    // Each builder takes the y where its section begins and returns the y where the next may
    // begin. A kGap added between them leaves a strip of the grey page showing.
    double y = setupActivityStatusBarBGView(0);
    y = setupActivityCorverImageView(y);
    y = setupActivityTitleView(y);
    y = setupActivityStatusView(y) + kGap;
    y = isJoined() ? layoutMemberColumn(y) : layoutVisitorColumn(y);
    y = setupActivityCommentHeaderView(y);
    // Only a running load has a section of its own; a finished and a failed load both go to
    // setupActivityCommentView.
    y = refreshState_ == LoadState::Loading ? setupActivityCommentLoadingView(y) : setupActivityCommentView(y);
    // This comes before the content size, which depends on whether the bar exists: a column ending
    // at 1200 scrolls to 1254 with the bar, so its last section can be pulled clear of it, and to
    // 1200 without.
    setupBottomOperationView();
    scrollView_->setContentSize(CGSizeMake(width(), y + (bottomOperationView_ ? kEnrollBarHeight : 0)));
    // It must follow every builder of the pass, since it removes whatever they have not marked.
    clearUIElement();
    adjustFloatButton();
    setupGuideView();
}

// The operation bar and the see-detail row join without a gap; every later section is followed by
// one. The author's own page leaves out the author section.
double ActivityDetailViewController::layoutMemberColumn(double y) {
    y = setupActivityOperationView(y);
    y = setupActivitySimpleDescriptionView(y) + kGap;
    y = setupActivityShowView(y) + kGap;
    y = setupActivityMembersView(y) + kGap;
    y = setupActivityQRCodeView(y) + kGap;
    y = setupActivityAddressView(y) + kGap;
    if (!isAuthor()) {
        y = setupActivityAuthorView(y) + kGap;
    }
    return y;
}

// The description, the pictures and the shows follow one another with no gap added here. An unset
// `recommend_friend` leaves out the friends row.
double ActivityDetailViewController::layoutVisitorColumn(double y) {
    y = setupActivityDescriptionView(y);
    y = setupActivityImageDescriptionView(y);
    y = setupActivityShowView(y) + kGap;
    if (atom_->recommend_friend.value_or(false)) {
        y = setupActivityFriendJoinedView(y) + kGap;
    }
    y = setupActivityAddressView(y) + kGap;
    return setupActivityAuthorView(y) + kGap;
}

// An existing view is kept and only moved and resized, so passes can be repeated without piling up
// views. `made` tells the caller that the view is new and empty and needs its contents built;
// otherwise only the values need refreshing.
QVBaseView& ActivityDetailViewController::placeSection(Section section, double y, double height, bool& made) {
    std::shared_ptr<UIView>& slot = sections_[sectionIndex(section)];
    made = !slot;
    if (made) {
        auto view = std::make_shared<QVBaseView>();
        view->setBackgroundColor(UIColor::whiteColor());
        scrollView_->addSubview(view);
        slot = std::move(view);
    }
    slot->setFrame(CGRectMake(0, y, width(), height));
    markShown(section);
    // The cast is unchecked, so a section placed here must have nothing but a QVBaseView in its
    // slot.
    return static_cast<QVBaseView&>(*slot);
}

// Call it once per section and pass: a second call leaves the mask as it is but lists the section
// twice in the column's order.
void ActivityDetailViewController::markShown(Section section) {
    curVisableViewMask_ |= sectionBit(section);
    columnOrder_.push_back(section);
}

// The mark alone is not enough: a section marked by the pass but without a view counts as not
// shown.
bool ActivityDetailViewController::isSectionShown(Section section) const {
    return (curVisableViewMask_ & sectionBit(section)) != 0 && sections_[sectionIndex(section)];
}

UIView* ActivityDetailViewController::sectionView(Section section) const { return sections_[sectionIndex(section)].get(); }

// The sections this pass did not build leave the screen, to be made anew when they come back.
void ActivityDetailViewController::clearUIElement() {
    for (std::size_t index = 0; index < kSectionCount; ++index) {
        const auto section = static_cast<Section>(index);
        if ((curVisableViewMask_ & sectionBit(section)) != 0 || !sections_[index]) {
            continue;
        }
        sections_[index]->removeFromSuperview();
        sections_[index].reset();
        // The buttons are kept in an array of their own as well. Emptying it along with the bar
        // keeps later code from finding buttons of a bar that has left the screen.
        if (section == Section::OperationBar) {
            operationButtons_ = {};
        }
    }
}

// The enrol bar: while the user may still enrol.
void ActivityDetailViewController::setupBottomOperationView() {
    const QVPublishAtom& post = *atom_;
    // Any one of the four ends enrolment: being a member already, the deadline passed, no places
    // left, or the activity cancelled.
    const bool mayEnrol = !isJoined() && !post.isActivityEnrollEnd() && !post.isActivityMemeberOverflow() &&
                          !post.isActivityCanceled();
    if (!mayEnrol) {
        if (bottomOperationView_) {
            bottomOperationView_->removeFromSuperview();
            // updateUI takes this pointer as the sign that the bar takes up room, so it must be
            // null once the bar is gone.
            bottomOperationView_.reset();
            applyActivityBtn_.reset();
        }
        return;
    }
    const CGSize size = view()->frame().size;
    const CGRect frame = CGRectMake(0, size.height - kEnrollBarHeight, size.width, kEnrollBarHeight);
    // Only the frame is renewed, so the button keeps its single target and one tap enrols once.
    if (bottomOperationView_) {
        bottomOperationView_->setFrame(frame);
        return;
    }
    bottomOperationView_ = QVUtils::insertView(frame, view());
    bottomOperationView_->setBackgroundColor(UIColor::whiteColor());
    // 6 points above and 42 of button leave 6 below in the bar's 54.
    applyActivityBtn_ = QVUtils::insertTextBtn(CGRectMake(12, 6, size.width - 24, 42),
                                               NSLocalizedString("PUBLIC_ATOM_ENROLL"), bottomOperationView_.get());
    applyActivityBtn_->setUniqueTextColor(UIColor::whiteColor());
    applyActivityBtn_->setBackgroundImage(QVUtils::createImageFromColor(ActivityDetailStyle::kOrange),
                                          UIControlStateNormal);
    applyActivityBtn_->setBackgroundImage(QVUtils::createImageFromColor(ActivityDetailStyle::kPressedOrange),
                                          UIControlStateHighlighted);
    applyActivityBtn_->layer().cornerRadius = 5;
    // The background pictures are plain rectangles; without clipping they would fill the rounded
    // corners.
    applyActivityBtn_->setClipsToBounds(true);
    applyActivityBtn_->addTarget(this, &ActivityDetailViewController::enrollAction, UIControlEventTouchUpInside);
}

// The refresh of the activity.

void ActivityDetailViewController::updatePubishAtom() {
    // Without a network nothing is sent and no answer will come to end the indicator, so it is
    // hidden here.
    if (!QVUtils::checkNetWorkEnable(true)) {
        hideUpdateAtomLoadingProgress();
        return;
    }
    showUpdateAtomLoadingProgress();
    // The answers hold the page weakly: leaving during the request lets the page go, and a late
    // answer then does nothing.
    const std::weak_ptr<ActivityDetailViewController> weak = weakPage();
    QVDiscoversManager::sharedInstance().updatePublishAtom(
        atom_, GlobalData::sharedInstance().user(),
        [weak](const std::shared_ptr<QVPublishAtom>&) {
            if (const auto page = weak.lock()) {
                page->refreshed();
            }
        },
        [weak](std::int32_t code, const std::shared_ptr<QVPublishAtom>&) {
            if (const auto page = weak.lock()) {
                page->refreshFailed(code);
            }
        });
}

// The manager merged the answer into the page's activity; from now on the page shows the
// cache's instance, which every other screen changes too.
void ActivityDetailViewController::refreshed() {
    debugLog("REFRESH SUCCEED");
    hideUpdateAtomLoadingProgress();
    const std::shared_ptr<QVPublishAtom> shared = QVPublishAtomManger::sharedInstance().getPublishAtom(atom_);
    // With no cached instance the page keeps its own. After a switch the like count has to be
    // observed again, since the old observation hangs on the replaced object.
    if (shared && shared != atom_) {
        atom_ = shared;
        setupKVO();
    }
    // Laid out even when the instance stays the same, because the merge may have changed its
    // fields and so the choice of sections.
    updateUI();
}

void ActivityDetailViewController::refreshFailed(std::int32_t code) {
    debugLog("REFRESH FAIL");
    hideUpdateAtomLoadingProgress();
    // The order matters: the silent code must return before the general alert. A 404 gets its own
    // text and also closes the page; after other failures the page stays with what it has.
    if (code == kSilentRefreshCode) {
        return;
    }
    if (code == 404) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_NO_EXIST"));
        leaveWhenGone();
        return;
    }
    QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_GET_DETAIL_FAIL"));
}

// Only this page leaves, and only while it is still stacked.
void ActivityDetailViewController::leaveWhenGone() {
    // A second refresh may also find the activity gone during the wait; the flag keeps it from
    // starting a second departure.
    if (leaving_) {
        return;
    }
    leaving_ = true;
    // The seconds are a floating-point count, which chrono does not turn into whole ticks without
    // an explicit cast.
    const auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kNotFoundLeaveSeconds));
    DispatchQueue::main().after(delay, [weak = weakPage()] {
        if (const auto page = weak.lock()) {
            page->leaveNavigationStack();
        }
    });
}

// What the page observes.

void ActivityDetailViewController::setupKVO() {
    // This runs again whenever `atom_` is replaced, so the old observations go first; otherwise
    // likes on the former instance would still update the page.
    base_cleanKVO();
    base_setupKVO();
    kvoController()->keep(atom_->like_count.observe([weak = weakPage()](const std::optional<std::int32_t>&) {
        // The count may change on any thread. The page is locked only inside the queued block, so
        // it is neither touched nor, if this is the last reference, destroyed on another thread.
        DispatchQueue::main().async([weak] {
            if (const auto page = weak.lock()) {
                page->updateActivityStatus();
            }
        });
    }));
}

void ActivityDetailViewController::setupNotification() {
    onBroadcast(QVCommentManager::kCommentSucceedMessage, &ActivityDetailViewController::newCommentPublished);
    onBroadcast(CommentsViewController::kCommentDeleteNotification, &ActivityDetailViewController::commentDeleted);
    onBroadcast(QVPublishManager::kPostSucceed, &ActivityDetailViewController::newpublishSucced);
    onBroadcast(QVDiscoversManager::kPublishAtomDeleteNotification, &ActivityDetailViewController::publishDelete);
}

// At once on the main thread, else there later, while the page lives.
void ActivityDetailViewController::onBroadcast(const char* name,
                                               void (ActivityDetailViewController::*handler)(const Notification&)) {
    observeBroadcast(name, [weak = weakPage(), handler](const Notification& notification) {
        if (DispatchQueue::main().isCurrent()) {
            if (const auto page = weak.lock()) {
                ((*page).*handler)(notification);
            }
            return;
        }
        // The notification is copied into the block, because the reference is good only for the
        // length of the broadcast.
        DispatchQueue::main().async([weak, handler, notification] {
            if (const auto page = weak.lock()) {
                ((*page).*handler)(notification);
            }
        });
    });
}

namespace {

// Broadcasts reach every open activity page. A payload of another type, an empty pointer or a
// comment on something else is turned down, so only the page concerned asks the server again.
bool commentOfActivity(const Notification& notification, const QVPublishAtom& activity) {
    const auto* comment = notification.objectAs<std::shared_ptr<QVComment>>();
    return comment && *comment && (*comment)->object_id == activity.id;
}

// `parent` is read only after isActivityShow has accepted the post, so a post it accepts must have
// a parent. The parent's id, not the post's own, is compared with the page's activity.
bool showInActivity(const Notification& notification, const QVPublishAtom& activity) {
    const auto* post = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
    return post && *post && (*post)->isActivityShow() && (*post)->parent->id == activity.id;
}

}  // namespace

// The comments are fetched afresh instead of adding the new one to the list, so the preview and
// the total come from the same answer.
void ActivityDetailViewController::newCommentPublished(const Notification& notification) {
    if (commentOfActivity(notification, *atom_)) {
        refreshComment();
    }
}

void ActivityDetailViewController::commentDeleted(const Notification& notification) {
    if (commentOfActivity(notification, *atom_)) {
        refreshComment();
    }
}

void ActivityDetailViewController::newpublishSucced(const Notification& notification) {
    if (showInActivity(notification, *atom_)) {
        refreshActivityShow();
    }
}

// A deleted show goes through the same test and reload as a new one. The deletion of the page's
// activity itself is not handled here.
void ActivityDetailViewController::publishDelete(const Notification& notification) {
    if (showInActivity(notification, *atom_)) {
        refreshActivityShow();
    }
}

// Leaving.

void ActivityDetailViewController::cancelAction() {
    // The page's own ties are undone first and the inherited step, which leaves the page, comes
    // last. With the delegate gone, scrolling that is still running no longer calls a page on its
    // way out, and the shows stop changing.
    scrollView_->setDelegate(nullptr);
    stopShowAnimation();
    releaseRetain();
    QVViewController::cancelAction();
}

}  // namespace quelto
