/*
 * Takes the member for a row and lays the row out at once, with an empty name when no nickname is
 * known.
 */
#include "groups/TransferOwnerCell.h"

#include "groups/QVGroupMember.h"
#include "people/QVUser.h"

namespace quelto {

void TransferOwnerCell::setMember(std::shared_ptr<QVGroupMember> member) {
    member_ = std::move(member);
    updateUI();
}

void TransferOwnerCell::updateUI() {
    if (member_) {
        layoutRow(*member_, member_->user ? member_->user->nickname.value_or("") : "");
    }
}

}  // namespace quelto
