/*
 * Fills a member row from its record; a null member is stored but the shown person stays.
 */
#include "groups/ChooseMemberCell.h"

#include "groups/QVGroupMember.h"

namespace quelto {

void ChooseMemberCell::setGroupMember(std::shared_ptr<QVGroupMember> member) {
    groupMember_ = std::move(member);
    if (groupMember_) {
        showPerson(groupMember_->getMemberDisplayName().value_or(""), groupMember_->user);
    }
}

}  // namespace quelto
