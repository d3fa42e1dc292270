/*
 * Lists a group's members with a role button each and turns a press into one role request. Rows
 * start at the group's cached members: showAllMembers hands them to dataProcess, which drops the
 * owner and sections the rest by shown name. buttonAction takes the member and the wanted action
 * from the pressed button, and its answer either reloads the table or raises an alert.
 */
#include "groups/ModifyAdminViewController.h"

#include "BaseUI-Kit/ScreenReaction.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/GroupMemberButton.h"
#include "groups/GroupMemberCell.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "people/QVSearchStrip.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr std::int32_t kAdminRole = 1;
constexpr std::int32_t kMemberRole = 2;

}  // namespace

void ModifyAdminViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setupFrame("GROUP_MEMBER_COUNT");
    showAllMembers();
}

std::optional<std::string> ModifyAdminViewController::nameOf(QVGroupMember& member) const {
    return member.getMemberDisplayName();
}

// Everyone but the owner.
void ModifyAdminViewController::dataProcess(const Members& members) {
    Members listed;
    for (const auto& member : members) {
        // A member without a role is compared as 0.
        if (member->group_role.value_or(0) != kOwner) {
            listed.push_back(member);
        }
    }
    showSections(displayNameSections(listed));
}

void ModifyAdminViewController::showAllMembers() {
    // Reads the group's cached list afresh on each call, so members who left it since are not
    // listed.
    dataProcess(group_->group_members.allObjects());
}

bool ModifyAdminViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    // The length limit holds for the search field alone; edits in another field pass.
    return textField != searchTextField() ||
           QVSearchStrip::acceptsEdit(*textField, range, string, kSearchMaxLength);
}

// The new role goes to the service; the shared record takes it once the service said yes.
void ModifyAdminViewController::buttonAction(GroupMemberButton* button) {
    if (!button || !button->member()) {
        return;
    }
    std::int32_t role = 0;
    if (button->actionType() == GroupMemberButton::kMakeAdmin) {
        role = kAdminRole;
    } else if (button->actionType() == GroupMemberButton::kRevokeAdmin) {
        role = kMemberRole;
    } else {
        // Leaves before the waiting view goes up, since no answer would come to take it down.
        return;
    }
    showWaittingView();
    QVContactsManager::sharedInstance().requestUpdateMemberAdmin(
        button->member(), group_, role,
        [weak = std::weak_ptr<UIViewController>(shared_from_this())](bool success) {
            // The answer may arrive after the screen is gone; casting an empty pointer gives an
            // empty one, so the check below covers that case.
            const auto self = std::static_pointer_cast<ModifyAdminViewController>(weak.lock());
            if (!self) {
                return;
            }
            self->hideWaittingView();
            if (success) {
                // Shown again from the group: a member the service says is gone has left it.
                self->reloadTableView();
            } else {
                QVUtils::showAlert(std::nullopt, NSLocalizedString("GROUP_UPDATE_ADMIN_FAILED"));
            }
        });
}

std::shared_ptr<UITableViewCell> ModifyAdminViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, NSIndexPath indexPath) {
    return memberRow(tableView, indexPath, true);
}

}  // namespace quelto
