// The round page's states by viewer and round, its stamps, the author's stop and the member's
// own check-in.
#include "activities/ActivityCheckInDetailViewController.h"

#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "activities/CheckInViewController.h"
#include "activities/QVCheckInRequests.h"
#include "core/GlobalData.h"
#include "feed/QVCardCount.h"
#include "people/QVUser.h"
#include "settings/QRCodeViewController.h"
#include "ui/SpringAnimation.h"
#include "ui/UILabel.h"

namespace quelto {

// Runs at each appearance, so a member who returns from the check-in screen with the round now
// marked sees the button go and the stamp fall. While the round is open, the author's page is left
// as it is, and so is that of a member who has not checked in.
void ActivityCheckInDetailViewController::viewDidAppear(bool animated) {
    QVBaseTableViewController::viewDidAppear(animated);
    isAuthor() ? updateToCheckInStopState(true) : updateMemberCheckInState(true);
}

void ActivityCheckInDetailViewController::viewDidDisappear(bool animated) {
    QVBaseTableViewController::viewDidDisappear(animated);
    // A stamp lasts for one appearance. Removing it here lets the next viewDidAppear start a new
    // one on an uncovered page.
    if (stampImageView_) {
        stampImageView_->removeFromSuperview();
        stampImageView_.reset();
    }
}

// The author's closed round: no code, no QR button, no stop.
void ActivityCheckInDetailViewController::updateToCheckInStopState(bool animated) {
    // An unset status counts as closed. The state is read from the round and not passed in, so
    // callers have to make sure the round is up to date before they call.
    if (atom_->status.get().value_or(false) || !isAuthor()) {
        return;
    }
    for (UIView* control : {static_cast<UIView*>(qrBtn_.get()), static_cast<UIView*>(checkInCodeTitle_.get()),
                            static_cast<UIView*>(stopCheckInBtn_.get())}) {
        if (control) {
            control->setHidden(true);
        }
    }
    // The header's set-up passes false, because the page is not on screen yet; viewDidAppear and a
    // successful stop pass true.
    if (animated) {
        showStamp("ACTIVITY_CLOSE_STAMP_NAME");
    }
}

// A member's page: the checked-in stamp once they have, else the closed one once the round is.
void ActivityCheckInDetailViewController::updateMemberCheckInState(bool animated) {
    if (isAuthor()) {
        return;
    }
    const char* stamp = nullptr;
    if (atom_->isCheckedIn.get().value_or(false)) {
        stamp = "ACTIVITY_CHECK_STAMP_NAME";
    } else if (!atom_->status.get().value_or(false)) {
        stamp = "ACTIVITY_CLOSE_STAMP_NAME";
    } else {
        // The round is open and the member has not checked in, so the button stays. In the two
        // cases above it is hidden, with or without a stamp.
        return;
    }
    if (checkInBtn_) {
        checkInBtn_->setHidden(true);
    }
    if (animated) {
        showStamp(stamp);
    }
}

// Each language may bring its own stamp: the picture's name is the string table's text.
void ActivityCheckInDetailViewController::showStamp(const char* nameKey) {
    showStampEffect(UIImage::imageNamed(NSLocalizedString(nameKey)));
}

// The stamp fades in over the whole page and falls to half its size, centred.
void ActivityCheckInDetailViewController::showStampEffect(const std::shared_ptr<UIImage>& image) {
    const CGSize size = view()->frame().size;
    // A stamp still on show is taken away first, so repeated calls do not pile pictures up on the
    // page.
    if (stampImageView_) {
        stampImageView_->removeFromSuperview();
    }
    stampImageView_ = QVUtils::insertImgView(CGRectMake(0, 0, size.width, size.height), image, view());
    stampImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    stampImageView_->setClipsToBounds(true);
    stampImageView_->setAlpha(0);
    UIView* stamp = stampImageView_.get();
    UIView::animateWithDuration(
        kStampSeconds, [stamp] { stamp->setAlpha(1); },
        [weak = weak_from_this()](bool /*finished*/) {
            if (const auto self = std::static_pointer_cast<ActivityCheckInDetailViewController>(weak.lock())) {
                self->stampEffectFinish();
            }
        });
    auto fall = std::make_shared<SpringAnimation>();
    // A quarter of the page is left free on each side: on a page of 320 by 480 the stamp ends at
    // (80, 120) with a size of 160 by 240.
    fall->toValue = CGRectMake(size.width / 4, size.height / 4, size.width / 2, size.height / 2);
    SpringAnimation::addToView(*stampImageView_, std::move(fall));
}

// Runs when the fade ends, by which time viewDidDisappear may have dropped the stamp, so it leaves
// stampImageView_ alone. On a member's page there is no stop button and nothing happens.
void ActivityCheckInDetailViewController::stampEffectFinish() {
    if (stopCheckInBtn_) {
        stopCheckInBtn_->setHidden(true);
    }
}

// The author's stop, after a confirmation.

void ActivityCheckInDetailViewController::stopCheckinAction() {
    if (!atom_->status.get().value_or(false)) {
        return;
    }
    // The page owns the alert, and the alert's action refers back to the page. A strong pointer
    // there would form a cycle and keep both alive.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    stopAlert_ = std::make_unique<KDAlertView>(
        "", NSLocalizedString("ACTIVITY_CHECK_IN_MAKE_END_ALERT"), NSLocalizedString("GLOBAL_OK"),
        NSLocalizedString("GLOBAL_CANCEL"),
        [weak] {
            if (const auto self = std::static_pointer_cast<ActivityCheckInDetailViewController>(weak.lock())) {
                self->sendStopCheckInCommand();
            }
        },
        [] {});
}

void ActivityCheckInDetailViewController::sendStopCheckInCommand() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    // Shown after the network check, so an early return leaves no waiting view behind;
    // stopAnswered takes it down on success and failure alike.
    showWaittingView();
    QVCheckInRequests::sendStop(atom_, [weak = weak_from_this()](const RestRule::Outcome& outcome) {
        if (const auto self = std::static_pointer_cast<ActivityCheckInDetailViewController>(weak.lock())) {
            self->stopAnswered(outcome.success);
        }
    });
}

void ActivityCheckInDetailViewController::stopAnswered(bool success) {
    hideWaittingView();
    if (!success) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_CHECK_IN_MAKE_END_FAILED"));
        return;
    }
    // This call tests atom_->status again, so the controls go and the stamp falls only if the
    // round already reads as closed here.
    updateToCheckInStopState(true);
}

// Where the header's buttons lead.

void ActivityCheckInDetailViewController::qrCodeAction() { QRCodeViewController::push(navigationController(), atom_); }

void ActivityCheckInDetailViewController::checkinAction() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto screen = std::make_shared<CheckInViewController>();
    screen->setAtom(atom_);
    // A check-in made before may or may not be in the counts on show: the round is read again.
    screen->setCheckinHandle([weak = weak_from_this()](QVCheckInRequests::Result result) {
        const auto self = std::static_pointer_cast<ActivityCheckInDetailViewController>(weak.lock());
        if (!self) {
            return;
        }
        // A fresh check-in is counted on the page without a request, while an earlier one reloads
        // the first page and its counts. Other results leave the page as it is.
        if (result == QVCheckInRequests::Result::CheckedIn) {
            self->updateMemeberCheckInToSucceed();
        } else if (result == QVCheckInRequests::Result::CheckedInBefore) {
            self->sendGetCheckInMembersCommand();
        }
    });
    navigation->pushViewController(std::move(screen), true);
}

void ActivityCheckInDetailViewController::updateMemeberCheckInToSucceed() {
    // The title is redrawn after the count changes, as it is composed from totalSignNum_: when the
    // count rises to 4 of 12 members, it reads 4 and 8.
    totalSignNum_ = QVCardCount::raised<std::int32_t>(totalSignNum_);
    updateCheckNumTitle();
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    // The user's own row may be on a page not loaded yet, or there may be no signed-in user. Then
    // nothing matches and the count alone changes.
    const std::shared_ptr<QVActivityCheckInMember> mine = atomArray->firstObjectPassingTest(
        [&](const QVActivityCheckInMember& member) { return user && member.user && member.user->id == user->id; });
    if (mine) {
        mine->status = true;
    }
    // Setting the status on the member object does not redraw its row, so the table is reloaded
    // afterwards.
    reloadTableView();
}

}  // namespace quelto
