/*
 * Supplies the member removal picker with its data: who may be removed, how they are named and
 * sectioned, and the request that removes them. loadSections filters the group's cached members by
 * the viewer's role before sectioning, so nobody outside that filter can be ticked.
 */
#include "groups/DeleteMemberViewController.h"

#include "groups/GroupMemberSectionsViewController.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"

namespace quelto {

DeleteMemberViewController::Records DeleteMemberViewController::removableMembers(
    const Records& members, std::int32_t viewerRole) {
    Records removable;
    // Needed besides the rank test below, which alone would let a viewer of any other role remove
    // whoever has a larger role number.
    if (viewerRole != GroupMemberSectionsViewController::kOwner &&
        viewerRole != GroupMemberSectionsViewController::kAdministrator) {
        return removable;
    }
    for (const auto& member : members) {
        // An absent role reads as the owner's, who is never listed.
        const std::int32_t role =
            member->group_role.value_or(GroupMemberSectionsViewController::kOwner);
        // A smaller number ranks higher. The comparison is strict, so members of the viewer's own
        // rank are left out too.
        if (role > viewerRole) {
            removable.push_back(member);
        }
    }
    return removable;
}

std::shared_ptr<const DeleteMemberViewController::Sections>
DeleteMemberViewController::loadSections() {
    const Records listed = removableMembers(group_->group_members.allObjects(),
                                            GroupMemberSectionsViewController::viewerRole(*group_));
    return GroupMemberSectionsViewController::displayNameSections(listed);
}

std::optional<std::string> DeleteMemberViewController::nameOf(QVGroupMember& member) const {
    return member.getMemberDisplayName();
}

const QVUser* DeleteMemberViewController::userOf(const QVGroupMember& member) const {
    return member.user.get();
}

void DeleteMemberViewController::showRecord(ChooseMemberCell& cell,
                                            const std::shared_ptr<QVGroupMember>& member) const {
    cell.setGroupMember(member);
}

void DeleteMemberViewController::send(const Records& records, Done done) {
    QVContactsManager::sharedInstance().requestDeleteMembers(records, group_, std::move(done));
}

}  // namespace quelto
