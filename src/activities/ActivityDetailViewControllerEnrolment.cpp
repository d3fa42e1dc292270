// Enrolling from the activity page (or applying, when the author approves members), the
// invite-and-share popup after enrolling, and the like of the status row.

#include "BaseUI-Kit/QVBtn.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/ActivityDetailViewController.h"
#include "activities/ActivityShareGuideViewController.h"
#include "core/QVUtils.h"
#include "discover/QVDiscoversManager.h"
#include "feed/QVCardCount.h"
#include "feed/QVCardRequest.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "people/AddFriendRequestViewController.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "ui/UILabel.h"

namespace quelto {

void ActivityDetailViewController::enrollAction() {
    if (atom_->check_applicant.value_or(false)) {
        sendApplyCommand();
    } else {
        sendEnrollCommand();
    }
}

// The application goes with a message; its screen marks the activity waiting and closes.
void ActivityDetailViewController::sendApplyCommand() {
    if (UINavigationController* navigation = navigationController()) {
        auto request = std::make_shared<AddFriendRequestViewController>();
        request->atom = atom_;
        navigation->pushViewController(request, true);
    }
}

// The overlay hides the enrol button until the answer; a success shows no message of its own.
void ActivityDetailViewController::sendEnrollCommand() {
    if (!QVUtils::checkNetWorkEnable(true) || !bottomOperationView_ || !applyActivityBtn_) {
        return;
    }
    const std::shared_ptr<QVPublishAtom> activity = atom_;
    QVCardRequest{
        .path = "/activity/" + std::to_string(activity->id) + "/apply/",
        .overlay = {.textKey = "PUBLIC_ATOM_ENROLLING", .background = ActivityDetailStyle::kOrange, .cornerRadius = 5},
        .toasts = QVCardRequest::enrolmentToasts(""),
        .onSuccess = [activity, weak = weakPage()] { enrolledSucceed(activity, weak); },
    }
        .send(*bottomOperationView_, *applyActivityBtn_);
}

// The server took the enrolment: the activity changes even when the page went meanwhile.
void ActivityDetailViewController::enrolledSucceed(const std::shared_ptr<QVPublishAtom>& activity,
                                                   const std::weak_ptr<ActivityDetailViewController>& weak) {
    activity->joined.set(true);
    activity->joined_count.set(QVCardCount::raised(activity->joined_count.get()));
    const auto page = weak.lock();
    if (!page) {
        return;
    }
    page->updateUI();
    if (activity->isActivityCanShare()) {
        page->showShareViewAfterEnroll();
    }
    page->updatePubishAtom();
}

// The popup over the page, which stays visible beneath it; each of its buttons closes it.
void ActivityDetailViewController::showShareViewAfterEnroll() {
    auto popup = std::make_shared<ActivityShareGuideViewController>();
    popup->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
    popup->setAtom(atom_);
    popup->setActivityShareGuideType(ActivityShareGuideViewController::kAfterEnrolling);
    const std::weak_ptr<ActivityDetailViewController> weak = weakPage();
    popup->setInviteHandle([weak] {
        if (const auto page = weak.lock()) {
            page->inviteAction();
            page->closeShareGuide();
        }
    });
    popup->setShareHandle([weak] {
        if (const auto page = weak.lock()) {
            page->shareAction();
            page->closeShareGuide();
        }
    });
    popup->setCloseHandle([weak] {
        if (const auto page = weak.lock()) {
            page->closeShareGuide();
        }
    });
    activityCreateSucceedViewController_ = popup;
    presentViewController(std::move(popup), true);
}

void ActivityDetailViewController::closeShareGuide() {
    if (activityCreateSucceedViewController_) {
        activityCreateSucceedViewController_->dismissViewControllerAnimated(false);
        activityCreateSucceedViewController_.reset();
    }
}

// Likes: the control waits disabled until the answer.

void ActivityDetailViewController::likeAction() {
    if (atom_->has_me.get().value_or(false)) {
        sendUnLikeCommandToServer();
    } else {
        sendLikeCommandToServer();
    }
}

void ActivityDetailViewController::sendLikeCommandToServer() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    activityLikeLable_->setUserInteractionEnabled(false);
    QVDiscoversManager::sharedInstance().likePublishAtomFromServer(
        atom_, [weak = weakPage()](bool success, std::int32_t code) {
            if (const auto page = weak.lock()) {
                page->likeAnswered(success, code, true);
            }
        });
}

void ActivityDetailViewController::sendUnLikeCommandToServer() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    activityLikeLable_->setUserInteractionEnabled(false);
    QVDiscoversManager::sharedInstance().unlikePublishAtomFromServer(
        atom_, [weak = weakPage()](bool success, std::int32_t code) {
            if (const auto page = weak.lock()) {
                page->likeAnswered(success, code, false);
            }
        });
}

// The manager changed the activity's like before a success; the other post screens hear of it.
void ActivityDetailViewController::likeAnswered(bool success, std::int32_t code, bool liking) {
    if (activityLikeLable_) {
        activityLikeLable_->setUserInteractionEnabled(true);
    }
    if (success) {
        NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification, atom_);
        updateActivityStatus();
        return;
    }
    const char* key = !liking                                          ? "PUBLIC_ATOM_UNLIKE_FAILED"
                      : code == QVDiscoversManager::kAlreadyLikedCode ? "PUBLIC_ATOM_TERMINAL_LIKED_FAILED"
                                                                       : "PUBLIC_ATOM_LIKE_FAILED";
    QVUtils::showAlert(std::nullopt, NSLocalizedString(key));
}

}  // namespace quelto
