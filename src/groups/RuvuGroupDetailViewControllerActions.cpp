// What the group detail page's rows and buttons do: the editors and lists they open, leaving
// or dissolving the group, joining it, the mute and approval switches, clearing the group's
// chat, sharing the group and showing its avatar.

#include <string>

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVConfirmSheet.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/ShareToViewController.h"
#include "core/QVUtils.h"
#include "feed/SharePublishView.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "groups/EditGroupInfoViewController.h"
#include "groups/GroupApplyViewController.h"
#include "groups/GroupDescriptionViewController.h"
#include "groups/GroupMemberViewController.h"
#include "groups/ModifyMyGroupAliasViewController.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "groups/QVGroupMember.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "groups/TransferOwnerViewController.h"
#include "people/AddFriendRequestViewController.h"
#include "people/QVContactsManager.h"
#include "ui/ActionSheet.h"
#include "ui/UISwitch.h"

namespace quelto {

namespace {

// The application's refusals that say why; anything else failed.
const char* applyRefusalKeyDetailAction(std::int32_t code) {
    // The result is a key of the string table, not text, and toastDetailAction looks it up. Code
    // 2050003, for example, gives GROUP_ALREADY_JOINED, while a code not listed here falls to
    // GROUP_APPLY_FAILED, so the caller has something to show for every refusal.
    switch (code) {
        case 2050002:
            return "GROUP_NOT_EXIST";
        case 2050003:
            return "GROUP_ALREADY_JOINED";
        case 2050004:
            return "GROUP_ALREADY_APPLIED";
        default:
            return "GROUP_APPLY_FAILED";
    }
}

void toastDetailAction(const char* key) { QVUtils::showAlert(std::nullopt, NSLocalizedString(key)); }

}  // namespace

void RuvuGroupDetailViewController::rowAction(int kind) {
    switch (kind) {
        case kAliasRow:
            pushAliasEditor();
            break;
        case kMembersRow:
            // The role is asked at the moment of the tap. For someone outside the group the tap
            // ends here, with no screen and no message.
            if (viewerRole() != kNotMember) {
                pushMemberList();
            }
            break;
        case kDescriptionRow:
            pushDescription();
            break;
        case kEditRow:
            pushEditor();
            break;
        case kClearRow:
            clearHistoryAction();
            break;
        case kApplicationsRow:
            pushApplications();
            break;
        default:
            break;  // the switches and buttons act by themselves
    }
}

// --- Leaving the page ---

void RuvuGroupDetailViewController::backAction() { leavePage(); }

// The shared way out for the back button, a successful quit and a successful direct join.
// Observation stops before cancelAction, so the page no longer listens for changes while it is
// being closed.
void RuvuGroupDetailViewController::leavePage() {
    stopObservation();
    cancelAction();
}

// --- Screens opened with this page's group ---

void RuvuGroupDetailViewController::pushAliasEditor() {
    auto editor = std::make_shared<ModifyMyGroupAliasViewController>();
    editor->setGroupInfo(group_);
    editor->setGroupMember(group_->member_info.get());
    // The editor's result is ignored on purpose: this handler does nothing, so the page takes no
    // step of its own when the alias was edited.
    editor->setResultHandle([](bool) {});
    navigationController()->pushViewController(editor, true);
}

void RuvuGroupDetailViewController::pushDescription() {
    auto page = std::make_shared<GroupDescriptionViewController>();
    page->setGroup(group_);
    navigationController()->pushViewController(page, true);
}

void RuvuGroupDetailViewController::pushEditor() {
    auto editor = std::make_shared<EditGroupInfoViewController>();
    editor->setGroup(group_);
    navigationController()->pushViewController(editor, true);
}

void RuvuGroupDetailViewController::pushApplications() {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    const auto badge = people.getApplyedGroup(*group_);
    // The pending application behind the badge is dropped before the list opens. Without a badge
    // for this group the call is still made, with nullptr, so both cases take one path.
    people.deletePendingApplicationAtom(badge ? badge->group : nullptr);
    auto list = std::make_shared<GroupApplyViewController>();
    list->setGroup(group_);
    navigationController()->pushViewController(list, true);
}

// The application with a message; the page stays underneath as it was.
void RuvuGroupDetailViewController::pushJoinRequest() {
    auto request = std::make_shared<AddFriendRequestViewController>();
    request->group = group_;
    navigationController()->pushViewController(request, true);
}

void RuvuGroupDetailViewController::pushMemberList() {
    auto list = std::make_shared<GroupMemberViewController>();
    list->setGroup(group_);
    navigationController()->pushViewController(list, true);
}

void RuvuGroupDetailViewController::pushTransferOwner() {
    auto transfer = std::make_shared<TransferOwnerViewController>();
    transfer->setGroup(group_);
    navigationController()->pushViewController(transfer, true);
}

// --- Leaving or dissolving ---

void RuvuGroupDetailViewController::quitAction() {
    // Nothing is decided until the sheet calls back: role and member count are read then, so a
    // change that arrived while the sheet was open counts. The page may be gone by that time,
    // hence the weak pointer.
    confirmSheet_ = QVConfirmSheet::show("GROUP_LOGOUT_ALERT", view(), [weak = weakSelf()] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Anyone but the owner simply quits. An owner is offered the transfer only above
        // kDissolvableMembers; at exactly that number, or with no count known (taken as 0), the
        // dissolve question comes instead.
        if (self->viewerRole() != kOwner) {
            self->sendQuit();
        } else if (self->group_->member_count.get().value_or(0) > kDissolvableMembers) {
            self->showTransferOffer();
        } else {
            self->showDissolveQuestion();
        }
    });
}

// The page owns one alert at a time, and assigning alert_ destroys the one before. Cancel runs an
// empty handler, so only `confirmed` has an effect.
void RuvuGroupDetailViewController::showAlert(const char* titleKey, std::function<void()> confirmed) {
    alert_ = std::make_unique<KDAlertView>(NSLocalizedString(titleKey), "", NSLocalizedString("GLOBAL_CANCEL"),
                                           NSLocalizedString("GLOBAL_OK"), [] {}, std::move(confirmed));
}

void RuvuGroupDetailViewController::showTransferOffer() {
    // The page owns the alert and the alert is given this callback, so a strong pointer here could
    // keep the two alive through each other.
    showAlert("GROUP_DISSOLVE_TRANSFER_OWNER_ALERT", [weak = weakSelf()] {
        if (const auto self = weak.lock()) {
            self->pushTransferOwner();
        }
    });
}

void RuvuGroupDetailViewController::showDissolveQuestion() {
    showAlert("GROUP_DISSOLVE_ALERT", [weak = weakSelf()] {
        if (const auto self = weak.lock()) {
            self->sendQuit();
        }
    });
}

// Serves both a member's leave and an owner's confirmed dissolve: the request is the same, and
// what it means follows from who sends it.
void RuvuGroupDetailViewController::sendQuit() {
    // Checked before the waiting view goes up, since no answer would come to take it down again.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    QVContactsManager::sharedInstance().requestLogoutGroup(
        *group_, [weak = weakSelf()](bool success, std::shared_ptr<QVGroup>, std::int32_t code) {
            if (const auto self = weak.lock()) {
                self->quitAnswered(success, code);
            }
        });
}

// The waiting view goes first, whatever the outcome, so that neither the alert nor the toast
// appears beneath it.
void RuvuGroupDetailViewController::quitAnswered(bool success, std::int32_t code) {
    hideWaittingView();
    // The code is tested before `success`, so a demand for a transfer wins over either value of
    // the flag. This also catches an outdated count: an owner whose count was missing got the
    // dissolve question, and the service's kMustTransferCode now leads to the transfer offer after
    // all.
    if (code == kMustTransferCode) {
        showTransferOffer();
    } else if (success) {
        leavePage();
    } else {
        toastDetailAction("GROUP_LOGOUT_FAILED");
    }
}

// --- Joining ---

void RuvuGroupDetailViewController::joinAction() {
    // With apply_mode on, joining needs an application with a message, written on its own screen.
    // Off or unknown, the request goes out directly with an empty message. No waiting view is
    // raised here, so joinAnswered has none to hide.
    if (group_->apply_mode.value_or(false)) {
        pushJoinRequest();
        return;
    }
    QVContactsManager::sharedInstance().requestApplyForGroup(*group_, "",
                                                             [weak = weakSelf()](bool success, std::int32_t code) {
                                                                 if (const auto self = weak.lock()) {
                                                                     self->joinAnswered(success, code);
                                                                 }
                                                             });
}

// Success closes the page, as a successful quit does; a refusal keeps it open and names the
// reason.
void RuvuGroupDetailViewController::joinAnswered(bool success, std::int32_t code) {
    if (success) {
        leavePage();
        return;
    }
    toastDetailAction(applyRefusalKeyDetailAction(code));
}

// --- The switches ---

// What a switch's request answers: the waiting view goes; a refusal puts the switch back and
// says `failureKey`. The shared records change only once the service agreed (the manager).
std::function<void(bool)> RuvuGroupDetailViewController::switchAnswer(UISwitch& toggle, const char* failureKey) {
    // The switch has already flipped when its handler runs, so this is the state the user asked
    // for. If turning it on is refused, `wanted` is true and the switch goes back to false.
    const bool wanted = toggle.isOn();
    showWaittingView();
    // The switch is held weakly because its row may be gone before the answer; then only the toast
    // is shown. If the page itself is gone, nothing happens at all. `failureKey` is kept as a bare
    // pointer, so callers must pass a string that outlives the request, as the literals below do.
    return [weak = weakSelf(), shown = std::weak_ptr<UIView>(toggle.weak_from_this()), wanted,
            failureKey](bool success) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->hideWaittingView();
        if (!success) {
            if (auto still = std::dynamic_pointer_cast<UISwitch>(shown.lock())) {
                still->setOn(!wanted);
            }
            toastDetailAction(failureKey);
        }
    };
}

void RuvuGroupDetailViewController::noDisturbChanged(UISwitch* noDisturb) {
    const auto membership = group_->member_info.get();
    // Muting is stored on the viewer's membership, so without one there is nothing to update and
    // no request is sent.
    if (!noDisturb || !membership) {
        return;
    }
    const bool muted = noDisturb->isOn();
    // switchAnswer is evaluated as an argument, so the waiting view is up before the manager
    // starts the request.
    QVContactsManager::sharedInstance().requestUpdateMemberDisturbMode(
        membership, group_, muted, switchAnswer(*noDisturb, "FRIEND_NO_DISTURB_FAILED"));
}

void RuvuGroupDetailViewController::approvalChanged(UISwitch* approval) {
    if (!approval) {
        return;
    }
    // Only the changed field is sent: with the switch on, the body is {"apply_mode": true}.
    QVContactsManager::sharedInstance().requestUpdateGroup(*group_, nlohmann::json{{"apply_mode", approval->isOn()}},
                                                           switchAnswer(*approval, "FRIEND_APPROVE_FAILED"));
}

// --- Clearing the group's chat ---

// The page may come from anywhere but the chat: the group's chat is then looked up, and a
// chat with nothing in it is said to have nothing to clear.
void RuvuGroupDetailViewController::clearHistoryAction() {
    confirmSheet_ = QVConfirmSheet::show("SINGLE_CHAT_CLEAR_MESSAGE_ALERT", view(), [weak = weakSelf()] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        QVChatsManager& chats = QVChatsManager::sharedInstance();
        // A conversation the page already holds is preferred, and the lookup by group runs only
        // without one. It may find nothing, which counts the same as a chat without messages.
        const auto chat = self->conversation_ ? self->conversation_ : chats.getConversationIncludeGroup(*self->group_);
        if (!chat || chats.getMessages(*chat).empty()) {
            toastDetailAction("GROUP_CLEAR_NOTHING");
            return;
        }
        // The block captures the chat rather than the page, so exactly the chat that was checked
        // for messages is cleared.
        self->showWaittingViewWithBlock([chat] { QVChatsManager::sharedInstance().clearMessageInConversation(chat); });
    });
}

// --- Sharing and the avatar ---

void RuvuGroupDetailViewController::shareAction() {
    // shared_from_this needs the page to be owned by a shared_ptr already, so this can't run from
    // its constructor.
    SharePublishView::shareGroup(group_, std::static_pointer_cast<QVViewController>(shared_from_this()),
                                 [weak = weakSelf()](const std::shared_ptr<QVPublishAtom>&) {
                                     const auto self = weak.lock();
                                     // The callback may come after the page was popped or
                                     // destroyed, and without a navigation controller the chooser
                                     // could not be pushed. The published atom is ignored, because
                                     // the chooser works from the group.
                                     if (!self || !self->navigationController()) {
                                         return;
                                     }
                                     auto chooser = std::make_shared<ShareToViewController>();
                                     chooser->setShareGroup(self->group_);
                                     chooser->setIsGroup(true);
                                     self->navigationController()->pushViewController(chooser, true);
                                 });
}

void RuvuGroupDetailViewController::avatarAction() {
    // A missing group, a missing address and an empty address all end the same way: nothing is
    // posted. The page opens no browser itself but leaves that to observers of the notification,
    // which get the address as a std::string inside std::any.
    const std::optional<std::string> address = group_ ? group_->icon_url.get() : std::nullopt;
    if (address && !address->empty()) {
        NotificationCenter::defaultCenter().post(Notification{kImageBrowerFromAvatar, std::any(*address), this, {}});
    }
}

}  // namespace quelto
