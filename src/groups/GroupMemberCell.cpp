/*
 * Shows a group member with a single button whose action depends on who the member is and whether
 * the list is in edit state. setMember draws the row and then subscribes to the sources of the
 * displayed name, so later changes redraw the name alone. Each new member first drops the
 * subscriptions of the one before, which reuse of the cell depends on.
 */
#include "groups/GroupMemberCell.h"

#include "BaseUI-Kit/QVColors.h"
#include "core/GlobalData.h"
#include "feed/MainQueueReaction.h"
#include "foundation/KVOController.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/GroupMemberButton.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kMemberButtonCorner = 5;

// A filled button is white on orange-red; an unfilled one has grey text and a dark grey border on
// white.
struct ButtonLook {
    const char* titleKey;
    bool filled;
};

ButtonLook lookOf(std::int64_t actionType) {
    switch (actionType) {
        case GroupMemberButton::kAddFriend:
            return {"FRIEND_STATUS_STRANGER", true};
        case GroupMemberButton::kSendMessage:
            return {"FRIEND_STATUS_SEND", false};
        case GroupMemberButton::kMakeAdmin:
            return {"SETTING", true};
        // Covers kRevokeAdmin and also type 0, whose button is styled but hidden.
        default:
            return {"GLOBAL_CANCEL", false};
    }
}

}  // namespace

GroupMemberCell::GroupMemberCell(double width) : GroupMemberRowCell(width, kReuseIdentifier) {
    // Created without a size; updateButton gives it its frame.
    editBtn_ = std::make_shared<GroupMemberButton>(CGRectZero);
    editBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    editBtn_->layer().cornerRadius = kMemberButtonCorner;
    editBtn_->layer().borderWidth = 0.5;
    editBtn_->layer().masksToBounds = true;
    containView()->addSubview(editBtn_);
}

GroupMemberCell::~GroupMemberCell() {
    // The observers call back into this cell, so they must be gone before it is.
    cleanKVO();
}

// The order of the tests matters: the viewer's own row gives 0 even in edit state. In edit state
// role 1 offers kRevokeAdmin, and any other or missing role kMakeAdmin. Outside it, a member
// without a user counts as a stranger.
std::int64_t GroupMemberCell::actionTypeFor(QVGroupMember& member, bool editState) {
    const auto me = GlobalData::sharedInstance().user();
    if (member.user && me && member.user->id == me->id) {
        return 0;
    }
    if (editState) {
        return member.group_role.value_or(0) == 1 ? GroupMemberButton::kRevokeAdmin
                                                  : GroupMemberButton::kMakeAdmin;
    }
    const bool isFriend =
        member.user && QVContactsManager::sharedInstance().checkUserIsMyFriend(*member.user);
    return isFriend ? GroupMemberButton::kSendMessage : GroupMemberButton::kAddFriend;
}

// With a null member the row is not redrawn, but the old subscriptions are still removed.
void GroupMemberCell::setMember(std::shared_ptr<QVGroupMember> member, bool editState) {
    friendAtom_ = std::move(member);
    editState_ = editState;
    updateUI();
    setupKVO();
}

void GroupMemberCell::updateUI() {
    if (!friendAtom_) {
        return;
    }
    layoutRow(*friendAtom_, friendAtom_->getMemberDisplayName().value_or(""));
    updateButton();
}

// Needs a member: friendAtom_ is dereferenced untested, and updateUI checks it first.
void GroupMemberCell::updateButton() {
    const std::int64_t type = actionTypeFor(*friendAtom_, editState_);
    editBtn_->setActionType(type);
    editBtn_->setMember(friendAtom_);
    editBtn_->setHidden(type == 0);
    const double width = tableWidth();
    editBtn_->setFrame(CGRectMake(width - kButtonRightInset - kButtonWidth,
                                  (kContainerHeight - kButtonHeight) / 2, kButtonWidth,
                                  kButtonHeight));
    const ButtonLook look = lookOf(type);
    editBtn_->setTitle(NSLocalizedString(look.titleKey), UIControlStateNormal);
    editBtn_->setTitleColor(look.filled ? UIColor::whiteColor() : QVColors::kTextGrey,
                            UIControlStateNormal);
    editBtn_->setBackgroundColor(look.filled ? QVColors::kOrangeRed : UIColor::whiteColor());
    editBtn_->layer().borderColor = look.filled ? QVColors::kOrangeRed : QVColors::kDarkGrey;
}

// The callback runs even without a member, and after the label is updated, so its receiver finds
// the new name in place.
void GroupMemberCell::updateNickNameLable() {
    if (friendAtom_) {
        showName(friendAtom_->getMemberDisplayName().value_or(""));
    }
    if (displayNameUpdated_) {
        displayNameUpdated_();
    }
}

void GroupMemberCell::cleanKVO() {
    // setupKVO hands this counter to mainQueueReaction; raising it sets reactions made for an
    // earlier member apart from the current ones.
    ++observation_;
    base_cleanKVO();
}

// The member's group alias, the friend alias of its user and the user's nickname.
void GroupMemberCell::setupKVO() {
    cleanKVO();
    base_setupKVO();
    if (!friendAtom_) {
        return;
    }
    const auto redraw = mainQueueReaction(*this, &GroupMemberCell::observation_,
                                          &GroupMemberCell::updateNickNameLable);
    KVOController& kvo = *kvoController();
    kvo.keep(friendAtom_->changed.observe(redraw));
    if (friendAtom_->user) {
        kvo.keep(friendAtom_->user->profileChanged.observe(redraw));
        // Only a user with a friend record has an alias to watch; for others the two subscriptions
        // above are enough.
        if (const auto record =
                QVContactsManager::sharedInstance().getFriendByID(friendAtom_->user->id)) {
            kvo.keep(record->aliasChanged.observe(redraw));
        }
    }
}

}  // namespace quelto
