#include "people/ChooseContactsCell.h"

#include "core/GlobalData.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"

namespace quelto {

ChooseContactsCell::ChooseContactsCell(double width) : QVSelectableRowCell(width, kReuseIdentifier) {}

ChooseContactsCell::~ChooseContactsCell() = default;

void ChooseContactsCell::setFriend(std::shared_ptr<QVFriend> record) {
    friendAtom_ = std::move(record);
    updateUI();
}

void ChooseContactsCell::updateUI() {
    if (!friendAtom_) {
        return;
    }
    const auto& user = friendAtom_->friend_info;
    showRow(friendAtom_->getFriendDisplayName().value_or(""), user ? user->icon_url : std::nullopt,
            UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
}

void ChooseContactsCell::setFriendSelected(bool selected) {
    friendSelected_ = selected;
    showChosenMark(selected);
}

void ChooseContactsCell::setFriendDisable(bool disable) {
    friendDisable_ = disable;
    if (disable) {
        setCheckImage("btn_select_item_disable");
    } else {
        setFriendSelected(friendSelected_);
    }
}

}  // namespace quelto
