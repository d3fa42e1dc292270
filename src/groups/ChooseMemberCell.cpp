#include "groups/ChooseMemberCell.h"

#include "core/GlobalData.h"
#include "groups/QVGroupMember.h"
#include "ui/UIImage.h"

namespace quelto {

void ChooseMemberCell::setGroupMember(std::shared_ptr<QVGroupMember> member) {
    groupMember_ = std::move(member);
    if (!groupMember_) {
        return;
    }
    const auto& user = groupMember_->user;
    showRow(groupMember_->getMemberDisplayName().value_or(""), user ? user->icon_url : std::nullopt,
            UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
}

void ChooseMemberCell::setFriendSelected(bool selected) {
    friendSelected_ = selected;
    showChosenMark(selected);
}

void ChooseMemberCell::setFriendDisable(bool disable) {
    friendDisable_ = disable;
    if (disable) {
        setCheckImage("btn_select_item_disable");
    } else {
        setFriendSelected(friendSelected_);
    }
}

}  // namespace quelto
