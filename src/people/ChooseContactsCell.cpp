/*
 * Keeps the friend a row stands for and redraws the row from it; a null friend is stored too, but
 * the row then keeps its last look.
 */
#include "people/ChooseContactsCell.h"

#include "people/QVFriend.h"

namespace quelto {

ChooseContactsCell::ChooseContactsCell(double width) : QVSelectablePersonCell(width, kReuseIdentifier) {}

ChooseContactsCell::~ChooseContactsCell() = default;

void ChooseContactsCell::setFriend(std::shared_ptr<QVFriend> record) {
    friendAtom_ = std::move(record);
    updateUI();
}

void ChooseContactsCell::updateUI() {
    if (friendAtom_) {
        showPerson(friendAtom_->getFriendDisplayName().value_or(""), friendAtom_->friend_info);
    }
}

}  // namespace quelto
