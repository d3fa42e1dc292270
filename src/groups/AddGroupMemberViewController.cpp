/*
 * Supplies the friend-specific parts of the shared member picker. The shared contacts manager
 * provides the sections for both the list and the search and carries out the request that adds the
 * ticked friends to group_.
 */
#include "groups/AddGroupMemberViewController.h"

#include "people/QVContactsManager.h"
#include "people/QVFriend.h"

namespace quelto {

std::shared_ptr<const AddGroupMemberViewController::Sections>
AddGroupMemberViewController::loadSections() {
    return QVContactsManager::sharedInstance().getSortFriends();
}

std::shared_ptr<const AddGroupMemberViewController::Sections>
AddGroupMemberViewController::searchedSections() const {
    return QVContactsManager::sharedInstance().getSortFriends();
}

// Compares addresses, not ids: a member's row is locked only if the array given to
// setUncancelableSelectFriends holds the very record object that the sections show.
bool AddGroupMemberViewController::isLocked(const QVFriend& record) const {
    return std::any_of(unCancelableSelectFriendsArray_.begin(),
                       unCancelableSelectFriendsArray_.end(),
                       [&](const auto& member) { return member.get() == &record; });
}

std::optional<std::string> AddGroupMemberViewController::nameOf(QVFriend& record) const {
    return record.getFriendDisplayName();
}

const QVUser* AddGroupMemberViewController::userOf(const QVFriend& record) const {
    return record.friend_info.get();
}

void AddGroupMemberViewController::showRecord(ChooseContactsCell& cell,
                                              const std::shared_ptr<QVFriend>& record) const {
    cell.setFriend(record);
}

bool AddGroupMemberViewController::mayStartSending() {
    return QVUtils::checkNetWorkEnable(true);
}

// The outcome is reported through `done`, which is handed on to the manager's request; nothing is
// kept here.
void AddGroupMemberViewController::send(const Records& records, Done done) {
    QVContactsManager::sharedInstance().requestAddFriends(records, group_, std::move(done));
}

}  // namespace quelto
