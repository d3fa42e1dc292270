// The detail page's "more" menus by the viewer's role, the post's kind and an activity's state,
// and what their entries and the header row's handles do.

#include "discover/DiscoverItemViewController.h"

#include "activities/ActivityCheckInViewController.h"
#include "activities/ActivityApplyViewController.h"
#include "activities/MembersInActivityViewController.h"
#include "activities/ReasonViewController.h"
#include "chat/QVInputView.h"
#include "core/IOS8601.h"
#include "discover/NoticePinning.h"
#include "discover/PostDeletion.h"
#include "discover/QVDiscoversManager.h"
#include "feed/QVPostNavigation.h"
#include "feed/SharePublishView.h"
#include "foundation/AppContext.h"
#include "foundation/NotificationCenter.h"
#include "people/AddFriendRequestViewController.h"
#include "people/FriendsInActivityViewController.h"
#include "publishing/QVPublishAtom.h"
#include "settings/QRCodeViewController.h"
#include "ui/ActionSheet.h"

namespace quelto {

namespace {

using MoreAction = DiscoverItemViewController::MoreAction;

// The kinds of reason sheet. showReasonSheet casts them to an unsigned 64-bit value for
// ReasonViewController, so none may be negative.
constexpr int kReasonReport = 0;
constexpr int kReasonCancelActivity = 1;
constexpr int kReasonQuitActivity = 2;

bool isActivityKind(const QVPublishAtom& post) { return post.getAtomType() == QVPublishAtom::kAtomActivity; }

// The two times are compared as text, which follows time order only while both are written in the
// same form and zone: "09:30" sorts before "10:00" thanks to its leading zero. A post without a
// start time, or one starting at this very moment, is not later.
bool startsLater(const QVPublishAtom& post) {
    return post.start_time && *post.start_time > IOS8601::toIOS8601String(AppContext::current().clock().now());
}

// The order of the pushes is the order of the menu. For a joined activity that starts later and
// can be shared it gives CancelEnroll, CheckIn, QRCode, Report; once the activity has started,
// CancelEnroll drops out and the rest stays. An unset `joined` counts as not joined, so a plain
// post of another user may offer Report alone.
std::vector<MoreAction> viewerActions(const QVPublishAtom& post) {
    std::vector<MoreAction> actions;
    const bool joined = post.joined.get().value_or(false);
    if (isActivityKind(post) && joined && startsLater(post)) {
        actions.push_back(MoreAction::CancelEnroll);
    }
    if (joined) {
        actions.push_back(MoreAction::CheckIn);
    }
    if (post.isActivityCanShare()) {
        actions.push_back(MoreAction::QRCode);
    }
    actions.push_back(MoreAction::Report);
    return actions;
}

// One entry stands for both directions of pinning: a notice already on top offers CancelTop, and
// one whose `to_top` is false or unset offers MakeTop. Other posts of the author get the deletion
// alone.
std::vector<MoreAction> authorPostActions(const QVPublishAtom& post) {
    std::vector<MoreAction> actions;
    if (post.isActivityNotice()) {
        actions.push_back(post.to_top.value_or(false) ? MoreAction::CancelTop : MoreAction::MakeTop);
    }
    actions.push_back(MoreAction::DeleteBlog);
    return actions;
}

// Deletion only while the author is the one member; cancellation only before the start.
std::vector<MoreAction> authorActivityActions(const QVPublishAtom& activity) {
    // The count includes the author, so 1 means nobody else joined. An unset count becomes 0,
    // which is not 1, so deletion is withheld while the number is unknown.
    const bool onlyAuthor = activity.joined_count.get().value_or(0) == 1;
    // A cancelled activity returns early: check-in, the QR code and a second cancellation are not
    // offered, while the list of applications stays within reach.
    if (activity.isActivityCanceled()) {
        std::vector<MoreAction> actions{MoreAction::ApplyList};
        if (onlyAuthor) {
            actions.push_back(MoreAction::DeleteActivity);
        }
        return actions;
    }
    std::vector<MoreAction> actions{MoreAction::CheckIn, MoreAction::ApplyList};
    if (activity.isActivityCanShare()) {
        actions.push_back(MoreAction::QRCode);
    }
    // An ended activity counts as under way too, so cancellation is closed from the start onwards.
    const bool underWay = activity.isActivityEnd() || activity.isActivityStarted();
    // Deletion and cancellation exclude each other. With a count of 1 the author gets
    // DeleteActivity even after the start; with 3 members it is CancelActivity before the start
    // and neither of the two afterwards.
    if (onlyAuthor) {
        actions.push_back(MoreAction::DeleteActivity);
    } else if (!underWay) {
        actions.push_back(MoreAction::CancelActivity);
    }
    return actions;
}

}  // namespace

// Gives the text key of a menu entry. The switch has no default, so a compiler can warn when a new
// action is added without its key.
const char* DiscoverItemViewController::moreActionKey(MoreAction action) {
    switch (action) {
        case MoreAction::CancelEnroll:
            return "PUBLIC_ACTIVITY_CANCEL_ENROLL";
        case MoreAction::CheckIn:
            return "PUBLIC_ACTIVITY_DETAIL_CHECKIN";
        case MoreAction::QRCode:
            return "PUBLIC_ACTIVITY_DETAIL_QRCODE";
        case MoreAction::Report:
            return "REPORT_ACTION_LABLE";
        case MoreAction::CancelTop:
            return "PUBLIC_ATOM_NOTICE_CANCEL_TOP";
        case MoreAction::MakeTop:
            return "PUBLIC_ATOM_NOTICE_MAKE_TOP";
        case MoreAction::DeleteBlog:
            return "PUBLIC_DELETE_BLOG";
        case MoreAction::ApplyList:
            return "PUBLIC_ACTIVITY_DETAIL_ENROLL_REQUEST_LIST";
        case MoreAction::DeleteActivity:
            return "PUBLIC_ACTIVITY_DETAIL_DELETE";
        case MoreAction::CancelActivity:
            return "PUBLIC_ACTIVITY_DETAIL_CANCEL";
    }
    // Reached only by a value that is none of the cases above.
    return "";
}

// The role is decided before the kind: another user's post goes to viewerActions whatever it is,
// and only the author's own posts are split into activities and the rest.
std::vector<MoreAction> DiscoverItemViewController::moreActions() const {
    if (!atom_->isCreateBySelf()) {
        return viewerActions(*atom_);
    }
    return isActivityKind(*atom_) ? authorActivityActions(*atom_) : authorPostActions(*atom_);
}

// The page holds the menu weakly, so the returned pointer is borrowed: use it at once and do not
// store it. A menu that is gone or no longer visible gives null.
ActionSheet* DiscoverItemViewController::moreMenu() const {
    const auto menu = moreMenu_.lock();
    return menu && menu->isVisible() ? menu.get() : nullptr;
}

// Made anew from the post as it is at each press.
void DiscoverItemViewController::moreAction() {
    tapAction();
    const std::vector<MoreAction> actions = moreActions();
    std::vector<std::string> keys;
    for (MoreAction action : actions) {
        // Key number i belongs to action number i; the callback below finds the action by that
        // position, so nothing may be skipped or reordered here.
        keys.emplace_back(moreActionKey(action));
    }
    // The callback keeps its own copy of the actions, so an entry still means what the menu showed
    // even if the post changes while the menu is open. The page is held weakly and a choice made
    // after it has gone does nothing.
    moreMenu_ = NoticePinning::showMenuWithCancel(keys, view(), [weak = weakPage(), actions](std::size_t entry) {
        if (const auto page = weak.lock()) {
            page->runMoreAction(actions[entry]);
        }
    });
}

// Carries out the chosen entry. Report, CancelEnroll and CancelActivity go through the reason
// sheet first; the others act or open their page directly. A new action needs a case here as well
// as in moreActionKey.
void DiscoverItemViewController::runMoreAction(MoreAction action) {
    switch (action) {
        case MoreAction::CancelEnroll:
            // Here a member leaves the activity; CancelActivity below is the author calling it
            // off, hence the different reason kind.
            return showReasonSheet(kReasonQuitActivity);
        case MoreAction::CheckIn:
            return activityCheckInAction();
        case MoreAction::QRCode:
            return activityQRCodeAction();
        case MoreAction::Report:
            return showReasonSheet(kReasonReport);
        case MoreAction::CancelTop:
            return sendCancelStickCommand(atom_);
        case MoreAction::MakeTop:
            return sendStickCommand(atom_);
        case MoreAction::DeleteBlog:
            return deleteBlogAction();
        case MoreAction::ApplyList:
            return showActivityApplyList();
        case MoreAction::DeleteActivity:
            return deleteActivityAction();
        case MoreAction::CancelActivity:
            return showReasonSheet(kReasonCancelActivity);
    }
}

// Deleting, with no confirmation.

void DiscoverItemViewController::deleteBlogAction() { deletePost(false); }

void DiscoverItemViewController::deleteActivityAction() { deletePost(true); }

// Both deletions meet here; the flag tells PostDeletion whether the post is an activity.
void DiscoverItemViewController::deletePost(bool activity) { PostDeletion::deleteShownPost(*this, atom_, activity); }

// Pinning. The post keeps its mark until the server agreed, so a refusal leaves the mark and
// the next menu as they were.

void DiscoverItemViewController::sendStickCommand(const std::shared_ptr<QVPublishAtom>& post) { stick(post, true); }

void DiscoverItemViewController::sendCancelStickCommand(const std::shared_ptr<QVPublishAtom>& post) {
    stick(post, false);
}

// Pinning and unpinning differ only in `top`. The callback owns the post, so it is still there to
// be broadcast when the answer comes, but holds the page weakly so that a pending request does not
// keep a closed page alive.
void DiscoverItemViewController::stick(const std::shared_ptr<QVPublishAtom>& post, bool top) {
    NoticePinning::pin(*this, post, top, [weak = weakPage(), post] {
        if (const auto page = weak.lock()) {
            page->triggerRefresh();
            NotificationCenter::defaultCenter().post(kStickUpdateNotification, post);
        }
    });
}

// Sharing: the sheet shows only once the post's share link was had.

void DiscoverItemViewController::shareAction() {
    const CGSize size = view()->frame().size;
    auto sheet = std::make_shared<SharePublishView>(CGRectMake(0, 0, size.width, size.height));
    sheet->share(atom_, std::static_pointer_cast<QVViewController>(shared_from_this()));
    sheet->setShareToRuvuBlock(pageAction(&DiscoverItemViewController::chooseShareToAction));
    // The callback holds the sheet, which is not yet in the view tree when this method returns, so
    // it lives until the answer. A failed link or a page that has gone means the sheet is not
    // added.
    sheet->createShareLinkURL([weak = weakPage(), sheet](bool success) {
        const auto page = weak.lock();
        if (page && success) {
            page->view()->addSubview(sheet);
        }
    });
}

// Activities.

void DiscoverItemViewController::activityCheckInAction() {
    // The menu's entries work on the page's own post, `atom_`; the handles further down take the
    // activity from their caller.
    ActivityCheckInViewController::open(navigationController(), atom_);
}

void DiscoverItemViewController::activityQRCodeAction() { QRCodeViewController::push(navigationController(), atom_); }

void DiscoverItemViewController::activityShowAction() { pushActivityShows(atom_); }

void DiscoverItemViewController::pushActivityShows(const std::shared_ptr<QVPublishAtom>& activity) {
    QVPostNavigation::openActivityShows(navigationController(), activity);
}

void DiscoverItemViewController::showActivityDetailAction(const std::shared_ptr<QVPublishAtom>& activity) {
    QVPostNavigation::openActivityPage(navigationController(), activity);
}

void DiscoverItemViewController::inviteFriendsToActivity(const std::shared_ptr<QVPublishAtom>& activity) {
    QVPostNavigation::pushInviteFriends(navigationController(), activity);
}

void DiscoverItemViewController::locationAction(const std::shared_ptr<QVPublishAtom>& activity) {
    QVPostNavigation::pushActivityMap(navigationController(), activity);
}

void DiscoverItemViewController::chooseShareToAction(const std::shared_ptr<QVPublishAtom>& post) {
    QVPostNavigation::pushShareToChat(navigationController(), post);
}

// The application with a message; the activity shows it waiting once the author has it.
void DiscoverItemViewController::applyActivity(const std::shared_ptr<QVPublishAtom>& activity) {
    // Checked here because this method uses the navigation controller itself: without an activity
    // or a place to push to, the tap does nothing.
    if (!activity || !navigationController()) {
        return;
    }
    auto request = std::make_shared<AddFriendRequestViewController>();
    // Set before the push, so the request page knows its activity by the time its view loads.
    request->atom = activity;
    navigationController()->pushViewController(request, true);
}

// The activity's people: the friends who joined, the applications waiting, the members.

void DiscoverItemViewController::showFriendsJoinedDetailAction(const std::shared_ptr<QVPublishAtom>& activity) {
    FriendsInActivityViewController::push(navigationController(), activity);
}

void DiscoverItemViewController::showActivityApplyList() {
    ActivityApplyViewController::push(navigationController(), atom_);
}

void DiscoverItemViewController::showJoinedMembersDetailAction(const std::shared_ptr<QVPublishAtom>& activity) {
    MembersInActivityViewController::push(navigationController(), activity);
}

// The sheet that asks for the reason of a report, a cancellation or a quit, over the page; it
// changes the post itself, so the page only redraws once it closes.
void DiscoverItemViewController::showReasonSheet(int kind) {
    // An earlier sheet is taken off the view first, since the member is about to be overwritten
    // and could no longer be used to remove it.
    if (reasonSheet_) {
        reasonSheet_->removeFromSuperview();
    }
    reasonSheet_ = ReasonViewController::showOver(*view(), static_cast<std::uint64_t>(kind), atom_, [weak = weakPage()] {
        const auto page = weak.lock();
        // The test of `reasonSheet_` makes a repeated closing harmless: the first call removes and
        // resets the sheet, so a second finds null and does not redraw again.
        if (page && page->reasonSheet_) {
            page->reasonSheet_->removeFromSuperview();
            page->reasonSheet_.reset();
            page->reloadData();
        }
    });
}

}  // namespace quelto
