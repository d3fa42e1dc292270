// What the activity page offers by the viewer's role and the activity's state: the operation
// bar and its floating twins in the page's bar, the more menus, the reason sheets, deletion,
// sharing, the screens the rows lead to, the one-time guide over the shows strip and the pull
// that refreshes the page.

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVLinkActions.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "activities/ActivityCheckInViewController.h"
#include "activities/ActivityApplyViewController.h"
#include "activities/ActivityDetailForAuthorViewController.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/ActivityDetailViewController.h"
#include "activities/ActivityPicturesView.h"
#include "activities/MembersInActivityViewController.h"
#include "activities/ReasonViewController.h"
#include "comments/CommentsViewController.h"
#include "core/QVGuideManager.h"
#include "core/QVUtils.h"
#include "discover/NoticePinning.h"
#include "discover/PostDeletion.h"
#include "feed/SharePublishView.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "media/CircularProgressView.h"
#include "people/FriendsInActivityViewController.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "settings/QRCodeViewController.h"
#include "ui/ActionSheet.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UIImage.h"
#include "ui/UIMenuController.h"
#include "ui/UIScrollView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

using BarOperation = ActivityDetailViewController::Operation;
using ActivityMoreAction = ActivityDetailViewController::MoreAction;
using Section = ActivityDetailViewController::Section;

// Both halves of a swap between the bar's buttons and their twins run inside one animation of this
// length.
constexpr double kActivityFloatSwapSeconds = 0.3;
// Room in points kept free under the shows strip when the guide opens. With an 800 pt page and a
// 100 pt strip, a strip whose top lies below 800 - 62 - 100 = 638 counts as too low and is
// scrolled up.
constexpr double kActivityGuideBottomRoom = 62;
constexpr double kActivityPullForFullRing = 90;
// The cover's top inside the scroll view. The scroll handler sets it again after each stretch, so
// a pull changes the cover's size but not where it starts.
constexpr double kActivityCoverTop = 24;

// One index serves the spec table, operationButtons_ and floatButtons_. The enum's numeric values
// must therefore run from 0 without gaps and in the order of the table's rows.
std::size_t operationIndex(BarOperation operation) { return static_cast<std::size_t>(operation); }

// What tells one operation from another: its string key, the base name of its pictures and the
// page method a tap runs. The rest of a button's look is the same for all and lives in
// operationButtonMade.
struct ActivityOperationSpec {
    const char* titleKey;
    const char* picture;
    // Set for the operations the page can disable, invite and share. Just for those does
    // operationButtonMade ask for a picture with the "_disable" ending.
    bool disablePicture;
    void (ActivityDetailViewController::*action)();
};

// The index is used unchecked, so a new operation needs its row here at the position of its enum
// value. The table is static because callers are handed a reference into it.
const ActivityOperationSpec& activityOperationSpec(BarOperation operation) {
    static const ActivityOperationSpec kSpecs[] = {
        {"PUBLIC_ATOM_ACTIVTIY_REVIEW", "activity_detail_review", false, &ActivityDetailViewController::reviewAction},
        {"PUBLIC_ATOM_ACTIVTIY_INVITE", "activity_detail_invite", true, &ActivityDetailViewController::inviteAction},
        {"PUBLIC_ATOM_ACTIVTIY_SHARE", "activity_detail_share", true, &ActivityDetailViewController::shareAction},
        {"PUBLIC_ATOM_ACTIVTIY_CHECKIN", "activity_detail_checkin", false, &ActivityDetailViewController::checkinAction},
    };
    return kSpecs[operationIndex(operation)];
}

}  // namespace

// The operation bar.

std::vector<BarOperation> ActivityDetailViewController::shownOperations() const {
    // The order built here is the order from left to right in the bar and among the twins. Invite,
    // share and check-in are in every result; code below relies on that for invite and share.
    // Review, when allowed, comes first and moves the others one place right.
    std::vector<BarOperation> shown;
    if (reviewAllowed()) {
        shown.push_back(BarOperation::Review);
    }
    shown.insert(shown.end(), {BarOperation::Invite, BarOperation::Share, BarOperation::CheckIn});
    return shown;
}

// Squares as high as the bar with equal gaps around them; invite and share only while the
// activity may be shared.
void ActivityDetailViewController::updateActivityOperationBtnState() {
    UIView* bar = sectionView(Section::OperationBar);
    // Buttons are inserted into the bar's own view, so without that section there is nowhere to
    // put them. A viewer who has not joined gets no buttons made at all.
    if (!isJoined() || !bar) {
        return;
    }
    const std::vector<BarOperation> shown = shownOperations();
    const CGSize size = bar->frame().size;
    const double side = size.height;
    const auto count = static_cast<double>(shown.size());
    // One more gap than there are buttons, so both ends get one too. A bar of 375 by 74 with three
    // buttons has gaps of (375 - 222) / 4 = 38.25, which puts the second button at 38.25 + 74 +
    // 38.25 = 150.5. With review as the fourth the gap shrinks to (375 - 296) / 5 = 15.8.
    const double gap = (size.width - count * side) / (count + 1);
    // While the twins float the bar's buttons stay hidden under them.
    const bool floating = floatButtonsShown();
    for (std::size_t place = 0; place < shown.size(); ++place) {
        QVRedPointBtn& button = operationButtonMade(shown[place]);
        button.setFrame(CGRectMake(gap + static_cast<double>(place) * (side + gap), 0, side, side));
        button.setHidden(floating);
    }
    // A review button made while reviewing was allowed stays in its slot afterwards. The loop
    // above no longer reaches it, so without this it would remain visible at its old place, among
    // buttons that have been spread anew.
    if (const auto& review = operationButtons_[operationIndex(BarOperation::Review)]; review && !reviewAllowed()) {
        review->setHidden(true);
    }
    const bool shareable = atom_->isActivityCanShare();
    for (const BarOperation operation : {BarOperation::Invite, BarOperation::Share}) {
        // The slots can be dereferenced without a test because shownOperations lists both
        // operations, so the loop above has just made any that were missing.
        operationButtons_[operationIndex(operation)]->setEnabled(shareable);
    }
}

// Gives the operation's button, building it at the first request. The slot is a reference into
// operationButtons_, so filling it stores the button and later calls return the same one; that
// also keeps the tap target from being added twice. A new button has an empty frame until
// updateActivityOperationBtnState places it.
QVRedPointBtn& ActivityDetailViewController::operationButtonMade(BarOperation operation) {
    std::shared_ptr<QVRedPointBtn>& slot = operationButtons_[operationIndex(operation)];
    if (slot) {
        return *slot;
    }
    const ActivityOperationSpec& spec = activityOperationSpec(operation);
    const std::string picture = spec.picture;
    slot = QVUtils::insertRedPointBtn(CGRectZero, NSLocalizedString(spec.titleKey), sectionView(Section::OperationBar));
    // The pictures of the other states are found by ending the base name, so
    // "activity_detail_share" goes with "activity_detail_share_on" and
    // "activity_detail_share_disable". A renamed picture needs its whole set renamed.
    slot->setImage(UIImage::imageNamed(picture), UIControlStateNormal);
    slot->setImage(UIImage::imageNamed(picture + "_on"), UIControlStateHighlighted);
    if (spec.disablePicture) {
        slot->setImage(UIImage::imageNamed(picture + "_disable"), UIControlStateDisabled);
    }
    slot->setUniqueTextColor(ActivityDetailStyle::kTextColor);
    slot->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    slot->setVTopDistance(8);
    slot->setVMiddleDistance(8);
    slot->setVBottomDistance(8);
    slot->setTopImageBottomText();
    // The member pointer from the table is registered directly, so a tap runs the same method
    // whichever viewer role led to the button being shown.
    slot->addTarget(this, spec.action, UIControlEventTouchUpInside);
    return *slot;
}

QVBtn* ActivityDetailViewController::floatButton(BarOperation operation) const {
    return floatButtons_[operationIndex(operation)].get();
}

// Null until the operation has been laid out in the bar for the first time. The pointer is
// borrowed; operationButtons_ keeps the ownership.
QVRedPointBtn* ActivityDetailViewController::operationButton(BarOperation operation) const {
    return operationButtons_[operationIndex(operation)].get();
}

// The twins follow the back button with its margin between them.
void ActivityDetailViewController::updateNavOperationBtn() {
    // For a viewer who has not joined every twin is hidden here. For a member this method only
    // moves and enables them: whether they show is decided by adjustFloatButton from the scroll
    // position.
    if (!isJoined()) {
        for (const auto& twin : floatButtons_) {
            twin->setHidden(true);
        }
        return;
    }
    const double margin = returnBtn_->frame().origin.x;
    // With a back button 44 pt wide at x 8 the margin is 8, the first twin starts at 8 + 44 + 8 =
    // 60, and after a twin of 44 pt the next starts at 112. Just x is changed; a twin keeps its
    // own y and size.
    double x = margin + returnBtn_->frame().size.width + margin;
    for (const BarOperation operation : shownOperations()) {
        QVBtn& twin = *floatButtons_[operationIndex(operation)];
        const CGRect frame = twin.frame();
        twin.setFrame(CGRectMake(x, frame.origin.y, frame.size.width, frame.size.height));
        x += frame.size.width + margin;
    }
    // The same test as in updateActivityOperationBtnState, so a button and its twin are enabled or
    // disabled alike.
    const bool shareable = atom_->isActivityCanShare();
    for (const BarOperation operation : {BarOperation::Invite, BarOperation::Share}) {
        floatButtons_[operationIndex(operation)]->setEnabled(shareable);
    }
}

// The twins take over once the bar's buttons have scrolled up under the page's bar. A visitor's
// page has neither, also right after quitting.
void ActivityDetailViewController::adjustFloatButton() {
    // Invite is the one measured because it is offered in every state of a joined page. Its slot
    // is still empty before the bar's first layout, and then there is nothing to compare with.
    const auto& invite = operationButtons_[operationIndex(BarOperation::Invite)];
    if (!isJoined() || !invite) {
        updateNavOperationBtn();
        return;
    }
    QVBtn& inviteTwin = *floatButtons_[operationIndex(BarOperation::Invite)];
    // Both tops are converted to the page's view, since positions inside different parent views
    // can't be compared directly. With the twin at 30, the twins take over once the bar's button
    // is above 30; at exactly 30 the bar keeps its buttons.
    const double barY = invite->convertPointToView(CGPointMake(0, 0), view()).y;
    const double twinY = inviteTwin.convertPointToView(CGPointMake(0, 0), view()).y;
    const bool floating = twinY > barY;
    // Any pair out of line is swapped, not only when the twins change: a layout pass or a
    // button made while scrolled must not leave both showing.
    for (const BarOperation operation : shownOperations()) {
        const auto& button = operationButtons_[operationIndex(operation)];
        // A pair is out of line when the twin is hidden although it should float, or shown
        // although it should not, or when the bar's button disagrees. The first such pair is
        // enough, as showFloatButtons sets them all. When none is found no animation starts, which
        // matters because this runs at every scroll event.
        if (floatButtons_[operationIndex(operation)]->isHidden() == floating ||
            (button && button->isHidden() != floating)) {
            showFloatButtons(floating);
            return;
        }
    }
}

bool ActivityDetailViewController::floatButtonsShown() const {
    // Invite can stand for all twins: it is in every list of shown operations, and
    // showFloatButtons sets the listed ones together.
    return !floatButtons_[operationIndex(BarOperation::Invite)]->isHidden();
}

// Sets each shown pair to opposite states, so one of the two is visible. The bar's button is
// tested for null because an operation that became allowed since the last layout, such as review,
// has a twin but no bar button yet.
void ActivityDetailViewController::showFloatButtons(bool floating) {
    UIView::animateWithDuration(kActivityFloatSwapSeconds, [this, floating] {
        for (const BarOperation operation : shownOperations()) {
            floatButtons_[operationIndex(operation)]->setHidden(!floating);
            if (const auto& button = operationButtons_[operationIndex(operation)]) {
                button->setHidden(floating);
            }
        }
    });
}

// The more menus.

std::vector<ActivityMoreAction> ActivityDetailViewController::moreActions() const {
    // An author alone in the activity may delete it, whatever its state, since that test comes
    // first. With others joined the author may cancel, but once the activity is canceled, started
    // or ended the list is empty. A missing joined count reads as 0, not 1, so it does not offer
    // deletion.
    const QVPublishAtom& post = *atom_;
    if (isAuthor()) {
        if (post.joined_count.get().value_or(0) == 1) {
            return {ActivityMoreAction::Delete};
        }
        const bool underWay = post.isActivityCanceled() || post.isActivityStarted() || post.isActivityEnd();
        return underWay ? std::vector<ActivityMoreAction>{} : std::vector<ActivityMoreAction>{ActivityMoreAction::Cancel};
    }
    // Anyone but the author can report. Leaving stands above it while the viewer is a member and
    // the activity has not started.
    std::vector<ActivityMoreAction> actions;
    if (isJoined() && !post.isActivityStarted()) {
        actions.push_back(ActivityMoreAction::CancelEnroll);
    }
    actions.push_back(ActivityMoreAction::Report);
    return actions;
}

const char* ActivityDetailViewController::operationKey(BarOperation operation) {
    return activityOperationSpec(operation).titleKey;
}

const char* ActivityDetailViewController::moreActionKey(ActivityMoreAction action) {
    switch (action) {
        case ActivityMoreAction::CancelEnroll:
            return "PUBLIC_ACTIVITY_CANCEL_ENROLL";
        case ActivityMoreAction::Report:
            return "REPORT_ACTION_LABLE";
        case ActivityMoreAction::Delete:
            return "PUBLIC_ACTIVITY_DETAIL_DELETE";
        case ActivityMoreAction::Cancel:
            return "PUBLIC_ACTIVITY_DETAIL_CANCEL";
    }
    // Reached only by a value outside the enum, since every named action returns above. The switch
    // has no default, which lets a compiler warn about an action added without a key.
    return "";
}

// Made from the activity as it is at each press.
void ActivityDetailViewController::moreAction() {
    const std::vector<ActivityMoreAction> actions = moreActions();
    std::vector<std::string> keys;
    // Keys and actions are built in the same order, because the menu reports just the position of
    // the chosen entry.
    for (const ActivityMoreAction action : actions) {
        keys.emplace_back(moreActionKey(action));
    }
    // The callback keeps its own copy of the actions, so position 1 still means what the menu
    // displayed even if the activity has changed while it was open. The page is held weakly: a
    // choice made after the page is gone does nothing.
    moreMenu_ = NoticePinning::showMenuWithCancel(keys, view(), [weak = weakPage(), actions](std::size_t entry) {
        if (const auto page = weak.lock()) {
            page->runMoreAction(actions[entry]);
        }
    });
}

ActionSheet* ActivityDetailViewController::moreMenu() const {
    // The page holds the sheet weakly, so a sheet that has been released gives null, as does one
    // that still exists but is no longer visible.
    const auto menu = moreMenu_.lock();
    return menu && menu->isVisible() ? menu.get() : nullptr;
}

void ActivityDetailViewController::runMoreAction(ActivityMoreAction action) {
    // Deleting goes straight to its work; the other three actions first open a reason sheet.
    switch (action) {
        case ActivityMoreAction::CancelEnroll:
            return cancelEnrollAction();
        case ActivityMoreAction::Report:
            return reportAction();
        case ActivityMoreAction::Delete:
            return deleteActivityAction();
        case ActivityMoreAction::Cancel:
            return cancelActivityAction();
    }
}

// The reason sheets.

std::shared_ptr<ReasonViewController> ActivityDetailViewController::openReasonSheet(
    std::uint64_t kind, std::shared_ptr<ReasonViewController>& slot,
    std::function<void(ActivityDetailViewController&)> dismissed) {
    // A slot holds one sheet. An earlier one is taken off the page before the slot is overwritten,
    // since dropping the pointer alone would leave it on screen under the new one.
    if (slot) {
        slot->removeFromSuperview();
    }
    // The page is passed to the handler as an argument once the weak pointer has been locked.
    // Handlers therefore needn't capture the page, which would either keep it alive through its
    // own sheet or risk a dangling pointer.
    slot = ReasonViewController::showOver(*view(), kind, atom_, [weak = weakPage(), dismissed = std::move(dismissed)] {
        if (const auto page = weak.lock()) {
            dismissed(*page);
        }
    });
    return slot;
}

void ActivityDetailViewController::reportAction() {
    // Reporting and quitting share this slot, so opening one sheet replaces the other. Canceling
    // the activity has a slot of its own.
    openReasonSheet(ReasonViewController::kReport, reportViewController_,
                    [](ActivityDetailViewController& page) { page.cancelReportAction(); });
}

// After a quit the page is laid out again only when the membership changed.
void ActivityDetailViewController::cancelEnrollAction() {
    // Read before the sheet opens and captured by value. A member who quits gives true before and
    // false at dismissal, so the page is laid out anew; closing the sheet without quitting gives
    // true twice and skips that work.
    const bool joined = isJoined();
    openReasonSheet(ReasonViewController::kQuit, reportViewController_, [joined](ActivityDetailViewController& page) {
        if (page.isJoined() != joined) {
            page.updateUI();
        }
        page.cancelReportAction();
    });
}

void ActivityDetailViewController::cancelActivityAction() {
    // Unlike after a quit, the layout runs at each dismissal, whether or not the state changed.
    // The sheet is taken down first.
    openReasonSheet(ReasonViewController::kCancel, reasonViewController_, [](ActivityDetailViewController& page) {
        page.cancelReasonAction();
        page.updateUI();
    });
}

void ActivityDetailViewController::cancelReportAction() {
    // An empty slot is left alone, so calling this again after the sheet has gone does no harm.
    if (reportViewController_) {
        reportViewController_->removeFromSuperview();
        reportViewController_.reset();
    }
}

void ActivityDetailViewController::cancelReasonAction() {
    if (reasonViewController_) {
        reasonViewController_->removeFromSuperview();
        reasonViewController_.reset();
    }
}

// Deleting, with no confirmation: the menu offers it only while the author is the one member.
void ActivityDetailViewController::deleteActivityAction() { PostDeletion::deleteShownPost(*this, atom_, true); }

// Where the controls lead.

void ActivityDetailViewController::inviteAction() {
    QVPostNavigation::pushInviteFriends(navigationController(), atom_);
}

// The sheet shows only once the share link was had.
void ActivityDetailViewController::shareAction() {
    // The callback holds the page weakly, so a link that arrives after the page was released opens
    // no further screen. Because of shared_from_this the page must be owned by a shared pointer
    // when this runs.
    SharePublishView::sharePost(atom_, std::static_pointer_cast<QVViewController>(shared_from_this()),
                                [weak = weakPage()](const std::shared_ptr<QVPublishAtom>& post) {
                                    if (const auto page = weak.lock()) {
                                        page->chooseShareToAction(post);
                                    }
                                });
}

void ActivityDetailViewController::chooseShareToAction(const std::shared_ptr<QVPublishAtom>& post) {
    // Uses the post handed over by the callback, not the page's own atom_.
    QVPostNavigation::pushShareToChat(navigationController(), post);
}

void ActivityDetailViewController::checkinAction() {
    ActivityCheckInViewController::open(navigationController(), atom_);
}

void ActivityDetailViewController::locationAction() {
    QVPostNavigation::pushActivityMap(navigationController(), atom_);
}

void ActivityDetailViewController::activityShowAction() {
    QVPostNavigation::openActivityShows(navigationController(), atom_);
}

void ActivityDetailViewController::reviewAction() { ActivityApplyViewController::push(navigationController(), atom_); }

void ActivityDetailViewController::memberJoinedAction() {
    MembersInActivityViewController::push(navigationController(), atom_);
}

void ActivityDetailViewController::commentAction() {
    // Without a navigation controller the comments page isn't even created. The post is set before
    // the push, so the page has it by the time it comes on screen.
    if (UINavigationController* navigation = navigationController()) {
        auto comments = std::make_shared<CommentsViewController>();
        comments->setAtom(atom_);
        navigation->pushViewController(std::move(comments), true);
    }
}

void ActivityDetailViewController::authorDetailAction() {
    ActivityDetailForAuthorViewController::openAuthorPage(navigationController(), atom_->author);
}

void ActivityDetailViewController::viewActivityDetailForAuthorAction() {
    ActivityDetailForAuthorViewController::push(navigationController(), atom_);
}

void ActivityDetailViewController::callAction() {
    // An activity without a phone number passes an empty string on.
    QVLinkActions::callNumber(atom_->activityDetails.get().phone_no.value_or(""));
}

// The tag comes from the tapped view. The cover carries kFirstTag, given to it in updateCover
// whenever there is a picture to open.
void ActivityDetailViewController::imageBrowserAction(std::int64_t tag) { ActivityPicturesView::browse(atom_, tag); }

void ActivityDetailViewController::qrAction() { QRCodeViewController::push(navigationController(), atom_); }

void ActivityDetailViewController::friendJoinedAction() {
    FriendsInActivityViewController::push(navigationController(), atom_);
}

// The guide over the shows strip, at every layout until the user taps it once.

void ActivityDetailViewController::setupGuideView() {
    // An earlier guide is dropped before the checks below, as its picture was placed for the
    // strip's former position. This also clears it when the strip is gone or the guide has been
    // seen meanwhile.
    if (guideView_) {
        guideView_->removeFromSuperview();
        guideView_.reset();
    }
    UIView* strip = sectionView(Section::Shows);
    if (QVGuideManager::sharedInstance().isGuide(QVGuideManager::kActivityShow) || !strip) {
        return;
    }
    const CGSize screen = view()->frame().size;
    const double stripHeight = strip->frame().size.height;
    double top = strip->convertPointToView(CGPointMake(0, 0), view()).y;
    // A strip too low to be seen over the guide's picture is scrolled up first.
    if (const double beyond = top - (screen.height - kActivityGuideBottomRoom - stripHeight); beyond > 0) {
        // On an unscrolled 800 pt page with a 100 pt strip at 700, the limit is 638, so the offset
        // becomes 62 and the strip comes to rest at 638.
        scrollView_->setContentOffset(CGPointMake(0, beyond));
        // The scroll has moved the strip, so its top is read again; the guide's picture is centred
        // on this value.
        top = strip->convertPointToView(CGPointMake(0, 0), view()).y;
    }
    guideView_ = QVUtils::insertView(CGRectMake(0, 0, screen.width, screen.height), view());
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { closeGuideAction(); }, guideView_.get());
    auto shade = QVUtils::insertView(guideView_->bounds(), guideView_.get());
    shade->setBackgroundColor(UIColor::fromRGB(50, 50, 50).colorWithAlphaComponent(0.8));
    const std::shared_ptr<UIImage> picture = UIImage::imageNamed("guide_activity_detail_show");
    // A missing picture gets a size of 1 by 1, which keeps the calculation below valid and still
    // leaves the shade with its tap target.
    const CGSize size = picture ? picture->size() : CGSizeMake(1, 1);
    // Scaled to the full width: a picture of 750 by 300 on a 375 pt screen becomes 150 high. A
    // width of zero gives height zero instead of a division by zero.
    const double height = size.width > 0 ? screen.width * size.height / size.width : 0;
    // Centred on the middle of the strip. With the strip's top at 638, its height 100 and a
    // picture 150 high, the picture starts at 638 + 50 - 75 = 613.
    auto shown = QVUtils::insertImgView(CGRectMake(0, top + stripHeight / 2 - height / 2, screen.width, height),
                                        picture, guideView_.get());
    shown->setContentMode(UIViewContentMode::ScaleAspectFit);
    shown->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_GUIDE_ACTIVITY_SHOWS"));
}

void ActivityDetailViewController::closeGuideAction() {
    if (guideView_) {
        guideView_->removeFromSuperview();
        guideView_.reset();
    }
    // This is the flag setupGuideView asks for before building anything. It is set on a tap only,
    // so a guide removed by a new layout comes back.
    QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kActivityShow, true);
}

// Scrolling: the edit menu goes, the cover stretches, the twins swap and the pull indicator
// follows a pull from the top.

void ActivityDetailViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    UIMenuController& menu = UIMenuController::sharedMenuController();
    if (menu.isMenuVisible()) {
        menu.setMenuVisible(false, true);
    }
    // Scroll events of another view must not stretch the cover, and before the first layout there
    // is no cover yet.
    if (scrollView == scrollView_.get() && expandHeaderView_) {
        expandHeaderView_->scrollViewDidScroll(scrollView->contentOffset());
        const CGSize size = expandHeaderView_->frame().size;
        // The size is kept as the stretch left it; just the origin is put back.
        expandHeaderView_->setFrame(CGRectMake(0, kActivityCoverTop, size.width, size.height));
    }
    adjustFloatButton();
    adjustUpdateAtomLoadingProgress();
}

// A pull of 90 pt fills the ring; none moves it while the comments load or a release settles.
void ActivityDetailViewController::adjustUpdateAtomLoadingProgress() {
    if (refreshState_ == LoadState::Loading || scrollDecelerating_) {
        return;
    }
    const double y = scrollView_->contentOffset().y;
    // Offsets are negative while the page is pulled down. From -1 up to 0 neither branch runs, so
    // the indicator stays as it was and doesn't flicker around the resting position.
    if (y >= 0) {
        hideUpdateAtomLoadingProgress();
    } else if (y < -1) {
        // The ring takes the more button's place during a pull. An offset of -45 gives 0.5 and -90
        // gives 1; a longer pull passes a value above 1 on, such as 1.33 at -120.
        moreBtn_->setHidden(true);
        loadingView_->setHidden(false);
        loadingProgressView_->setProgress(y / -kActivityPullForFullRing);
    }
}

// A release further than 90 pt down refreshes the comments, the shows and the activity.
void ActivityDetailViewController::scrollViewDidEndDraggingWillDecelerate(UIScrollView* scrollView, bool decelerate) {
    const double y = scrollView->contentOffset().y;
    if (refreshState_ == LoadState::Loading || y > 0) {
        return;
    }
    // From here on adjustUpdateAtomLoadingProgress ignores scroll events, so the page sliding back
    // to rest neither empties the ring nor brings back the more button during a refresh.
    scrollDecelerating_ = true;
    // The cast drops the fraction before the comparison. Against a limit of 90, a release at -90.6
    // counts as 90 and doesn't refresh, while -91 does.
    if (std::abs(static_cast<long long>(y)) > kRefreshPull) {
        refreshComment();
        refreshActivityShow();
        updatePubishAtom();
    } else {
        hideUpdateAtomLoadingProgress();
    }
    // A release that does not glide has settled once its way back to rest is placed.
    if (!decelerate) {
        onMainQueue([](ActivityDetailViewController& page) { page.scrollDecelerating_ = false; });
    }
}

void ActivityDetailViewController::scrollViewDidEndDecelerating(UIScrollView* /*scrollView*/) {
    // The counterpart for a release that glides. Were the flag left set, the ring would stop
    // following later pulls.
    scrollDecelerating_ = false;
}

void ActivityDetailViewController::showUpdateAtomLoadingProgress() {
    loadingView_->setHidden(false);
    moreBtn_->setHidden(true);
    // A fixed arc of nine tenths that turns while the time left is unknown.
    // hideUpdateAtomLoadingProgress undoes both settings, so the next pull starts from an empty
    // ring that follows the finger.
    loadingProgressView_->setProgress(0.9);
    loadingProgressView_->setIndeterminate(true);
}

void ActivityDetailViewController::hideUpdateAtomLoadingProgress() {
    loadingView_->setHidden(true);
    moreBtn_->setHidden(false);
    loadingProgressView_->setProgress(0);
    loadingProgressView_->setIndeterminate(false);
}

}  // namespace quelto
