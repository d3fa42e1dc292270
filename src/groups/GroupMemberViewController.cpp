/*
 * Builds the member screen of one group on the shared sections frame. viewDidLoad lays out the bar
 * and the list, requests the members, starts watching the member count and draws what is cached;
 * the server's answer and later count changes come back through reloadTableView. Members to show
 * pass through dataProcess, which puts owners in a leading section and remembers whether there is
 * one. The menu is built and answered from one table of entries per role, and the screens it opens
 * receive the same group. The group must be set before the view loads, since viewDidLoad reads the
 * role from it.
 */
#include "groups/GroupMemberViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/ScreenReaction.h"
#include "chat/ConversationViewController.h"
#include "core/QVUtils.h"
#include "foundation/KVOController.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "groups/AddGroupMemberViewController.h"
#include "groups/DeleteMemberViewController.h"
#include "groups/GroupMemberButton.h"
#include "groups/GroupMemberCell.h"
#include "groups/ModifyAdminViewController.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/AddFriendRequestViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "shell/ViewController.h"
#include "ui/ActionSheet.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kMenuButtonSide = 40;

// The menu's entries by role, in order.
std::vector<const char*> menuEntries(std::int32_t role) {
    // The order matters: moreAction makes one button per entry and menuPressed finds the entry
    // again by the button's position. Any role other than 0 and 1 has no entries.
    switch (role) {
        case GroupMemberSectionsViewController::kOwner:
            return {"GROUP_ADMIN_SETTING", "GROUP_ADD_MEMBER", "GROUP_DELETE_MEMBER"};
        case GroupMemberSectionsViewController::kAdministrator:
            return {"GROUP_ADD_MEMBER", "GROUP_DELETE_MEMBER"};
        default:
            return {};
    }
}

}  // namespace

// --- Sections ---

std::shared_ptr<const GroupMemberViewController::Sections>
GroupMemberViewController::memberSections(const Members& members, std::size_t cachedCount) {
    // A member without a role is an ordinary member; every member named owner stays listed.
    Members owners;
    Members others;
    for (const auto& member : members) {
        (member->group_role == kOwner ? owners : others).push_back(member);
    }
    // Only the others are put under letters, so an owner is not listed a second time under the
    // letter of their name.
    auto letters = displayNameSections(others);
    if (owners.empty()) {
        return letters;
    }
    // The letter sections are shared as const, so the owners' section can't be put in front of
    // them in place; a new list is filled instead. With 4 letter sections it reserves room for 5.
    auto sections = std::make_shared<Sections>();
    sections->reserve(letters->size() + 1);
    // The number comes from the caller and not from the members passed in. A search that matches
    // only the owner of a group with 12 cached members still shows "(12)".
    sections->push_back(
        {NSLocalizedString("GROUP_MEMBER_COUNT") + "(" + std::to_string(cachedCount) + ")",
         std::move(owners)});
    sections->insert(sections->end(), letters->begin(), letters->end());
    return sections;
}

void GroupMemberViewController::dataProcess(const Members& members) {
    auto sections = memberSections(members, group_->group_members.count());
    // Letter sections have titles of one character, while the owners' title holds at least a
    // bracketed number such as "(3)", so the length tells them apart. This has to be read before
    // the sections are moved away on the next line, and set before the table reloads, because
    // leadingSections answers from it.
    hasOwnerSection_ = !sections->empty() && sections->front().sectionTitle.size() > 1;
    showSections(std::move(sections));
}

GroupMemberViewController::Members GroupMemberViewController::searchedMembers() const {
    return group_->group_members.allObjects();
}

std::optional<std::string> GroupMemberViewController::nameOf(QVGroupMember& member) const {
    // The same display name decides the letter section, so a search finds a member by the name it
    // is listed under.
    return member.getMemberDisplayName();
}

void GroupMemberViewController::showAllMembers() {
    dataProcess(group_->group_members.allObjects());
}

// --- Building ---

void GroupMemberViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    UINavigationBar* bar = setupFrame("GROUP_MEMBER_COUNT");
    // Decides only whether the menu button exists. The entries themselves are chosen from the role
    // as it stands when the button is tapped.
    const std::int32_t role = viewerRole(*group_);
    if (role == kOwner || role == kAdministrator) {
        const double width = view()->frame().size.width;
        // On a bar 320 pt wide the button starts at 270 and ends at 310, 10 pt short of the edge.
        moreButton_ = QVUtils::insertBgImgBtn(
            CGRectMake(width - 10 - kMenuButtonSide, 24, kMenuButtonSide, kMenuButtonSide),
            UIImage::imageNamed("ellipsis"), bar);
        moreButton_->setAccessibilityLabel(NSLocalizedString("GLOBAL_MORE"));
        moreButton_->addTarget(
            this, [this](UIControl*) { moreAction(); }, UIControlEventTouchUpInside);
    }
    // The list does not wait for the request: showAllMembers draws the cached members, and a
    // successful answer redraws them.
    getData();
    startObservation();
    showAllMembers();
}

void GroupMemberViewController::cancelAction() {
    // Observation ends before the base class closes the screen, so a change of the count no longer
    // rebuilds a list that is going away.
    base_cleanKVO();
    QVViewController::cancelAction();
}

void GroupMemberViewController::getData() {
    // The callback holds the screen weakly, so a slow answer neither keeps it alive nor raises an
    // alert after it is gone. Success goes through reloadTableView instead of showAllMembers,
    // which keeps a search that is under way; failure leaves the list as it is.
    QVContactsManager::sharedInstance().requestChatsGroupsMembersFromServer(
        group_, [weak = std::weak_ptr<UIViewController>(shared_from_this())](bool success) {
            const auto self = std::static_pointer_cast<GroupMemberViewController>(weak.lock());
            if (!self) {
                return;
            }
            if (success) {
                self->reloadTableView();
            } else {
                QVUtils::showAlert(std::nullopt, NSLocalizedString("GROUP_GET_DETAIL_FAILED"));
            }
        });
}

// Every set of the count is a change of the members (the manager sets it after each one).
void GroupMemberViewController::startObservation() {
    base_setupKVO();
    // The base class is named as the template argument because reloadTableView is its member, and
    // a pointer to it has the base's type. The observed number itself is ignored, as the reload
    // reads the members from the group again.
    const auto changed = mainQueueScreenReaction<GroupMemberSectionsViewController>(
        *this, &GroupMemberSectionsViewController::reloadTableView);
    kvoController()->keep(group_->member_count.observe([changed](const auto&) { changed(); }));
}

// --- The menu ---

void GroupMemberViewController::moreAction() {
    const std::int32_t role = viewerRole(*group_);
    std::vector<std::string> titles;
    for (const char* key : menuEntries(role)) {
        titles.push_back(NSLocalizedString(key));
    }
    auto entries = std::make_shared<ActionSheetSection>(std::nullopt, std::nullopt, titles);
    for (const auto& button : entries->buttons()) {
        button->setBackgroundImage(QVUtils::createImageFromColor(UIColor::whiteColor()),
                                   UIControlStateNormal);
        button->setBackgroundImage(QVUtils::createImageFromColor(UIColor::whiteColor()),
                                   UIControlStateHighlighted);
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
        button->setTitleColor(QVColors::kOrangeRed, UIControlStateNormal);
        button->setTitleColor(QVColors::kOrangeRedPressed, UIControlStateHighlighted);
    }
    // Cancel sits in a section of its own, number 1, so the press handler can tell it from the
    // entries in section 0 by the section alone.
    auto cancel = std::make_shared<ActionSheetSection>(
        std::nullopt, std::nullopt, std::vector<std::string>{NSLocalizedString("SETTING_CANCLE")});
    auto sheet = std::make_shared<ActionSheet>(
        std::vector<std::shared_ptr<ActionSheetSection>>{entries, cancel});
    sheet->setTheme(QVUtils::getQVActionSheetTheme());
    // The role the sheet was built with travels along, so a press is looked up in the entries that
    // were shown even if the role has changed since: row 1 adds members for an owner but deletes
    // them for an administrator. The sheet comes in as a parameter, because capturing its shared
    // pointer in its own handler would keep it alive in a cycle. Cancel only dismisses.
    sheet->setButtonPressedBlock([weak = std::weak_ptr<UIViewController>(shared_from_this()), role](
                                     ActionSheet* shown, NSIndexPath indexPath) {
        shown->dismissAnimated(true);
        const auto self = std::static_pointer_cast<GroupMemberViewController>(weak.lock());
        if (self && indexPath.section == 0) {
            self->menuPressed(role, indexPath.row);
        }
    });
    sheet->showInView(view(), true);
    // Held weakly, so the screen does not prolong the sheet's life and menuSheet() gives null once
    // it is gone.
    menuSheet_ = sheet;
}

void GroupMemberViewController::menuPressed(std::int32_t role, std::size_t position) {
    const std::vector<const char*> entries = menuEntries(role);
    if (position >= entries.size()) {
        return;
    }
    // Copied into a std::string so that the comparisons below are by text and not by pointer.
    const std::string entry = entries[position];
    if (entry == "GROUP_ADMIN_SETTING") {
        adminOperation();
    } else if (entry == "GROUP_ADD_MEMBER") {
        addGroupMemberOperation();
    } else {
        // Whatever is left counts as removal, which today is only GROUP_DELETE_MEMBER. A new key
        // in menuEntries needs a branch of its own above, or it would open the removal screen.
        deleteGroupMemberOperation();
    }
}

void GroupMemberViewController::adminOperation() {
    auto editor = std::make_shared<ModifyAdminViewController>();
    editor->setGroup(group_);
    navigationController()->pushViewController(editor, true);
}

void GroupMemberViewController::addGroupMemberOperation() {
    std::vector<std::shared_ptr<QVFriend>> members;
    QVContactsManager& people = QVContactsManager::sharedInstance();
    // The picker takes friend records, not members, so each member's user id is looked up in the
    // people manager. Members without a user or without a friend record are left out; the rest are
    // passed on as choices that can't be cancelled.
    for (const auto& member : group_->group_members.allObjects()) {
        if (member->user) {
            if (auto record = people.getFriendByID(member->user->id)) {
                members.push_back(std::move(record));
            }
        }
    }
    auto adding = std::make_shared<AddGroupMemberViewController>();
    adding->setGroup(group_);
    adding->setUncancelableSelectFriends(members);
    navigationController()->pushViewController(adding, true);
}

void GroupMemberViewController::deleteGroupMemberOperation() {
    auto removing = std::make_shared<DeleteMemberViewController>();
    removing->setGroup(group_);
    navigationController()->pushViewController(removing, true);
}

// --- Rows ---

void GroupMemberViewController::buttonAction(GroupMemberButton* button) {
    // Both actions below need the member's user, so a button without one is ignored.
    if (!button || !button->member() || !button->member()->user) {
        return;
    }
    switch (button->actionType()) {
        case GroupMemberButton::kSendMessage:
            // The chat is not pushed onto this stack; the conversation is announced by
            // notification for the listener to open.
            NotificationCenter::defaultCenter().post(
                ViewController::kConversationMessage,
                ConversationViewController::chatWithUser(button->member()->user->id));
            break;
        case GroupMemberButton::kAddFriend:
            // The request closes itself once it went out, back to this list.
            navigationController()->pushViewController(
                AddFriendRequestViewController::friendRequest(button->member()->user), true);
            break;
        default:
            break;
    }
}

std::shared_ptr<UITableViewCell> GroupMemberViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, NSIndexPath indexPath) {
    // False asks for the list mode of the shared row rather than the administrator mode.
    return memberRow(tableView, indexPath, false);
}

}  // namespace quelto
