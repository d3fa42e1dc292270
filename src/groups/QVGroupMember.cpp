/*
 * Merges, names and maps a group membership. copyGroupMember folds another, possibly partial,
 * record into this one and signals only when the merge is complete. Display names fall back step
 * by step, and that path can write to the record, because it goes through getAlias.
 */
#include "groups/QVGroupMember.h"

#include "core/JsonMapper.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"

namespace quelto {

namespace {
template <class T>
void takeIfPresent(std::optional<T>& mine, const std::optional<T>& other) {
    // Absent means "not sent" and keeps the known value: alias "Al" stays "Al" after an absent
    // one, while a present "" replaces it.
    if (other) {
        mine = other;
    }
}
}  // namespace

void QVGroupMember::copyGroupMember(const QVGroupMember& other) {
    takeIfPresent(member_id, other.member_id);
    takeIfPresent(group_id, other.group_id);
    takeIfPresent(group_role, other.group_role);
    takeIfPresent(alias, other.alias);
    takeIfPresent(create_time, other.create_time);
    takeIfPresent(update_time, other.update_time);
    takeIfPresent(disturb_mode, other.disturb_mode);
    takeIfPresent(status, other.status);
    if (!user) {
        // The merge gets a user object of its own instead of adopting the other's pointer, so the
        // two records do not come to share one.
        user = std::make_shared<QVUser>();
    }
    if (other.user) {
        user->copyUser(*other.user);
    }
    changed.notify();
}

std::optional<std::string> QVGroupMember::getMemberRoleString() const {
    // A member without a role is an ordinary member, unmarked.
    switch (group_role.value_or(2)) {
        case 0:
            return NSLocalizedString("GROUP_OWNER");
        case 1:
            return NSLocalizedString("GROUP_ADMIN");
        default:
            return std::nullopt;
    }
}

const std::string& QVGroupMember::getAlias() {
    if (!alias) {
        // The returned reference points into this record, so a value must exist first. From then
        // on the alias counts as present in a merge.
        alias = std::string();
    }
    return *alias;
}

std::optional<std::string> QVGroupMember::getMemberDisplayName() {
    // The local keeps the record in scope while the call below uses its raw pointer.
    const auto record = user ? QVContactsManager::sharedInstance().getFriendByID(user->id) : nullptr;
    return getMemberDisplayName(record.get());
}

std::optional<std::string> QVGroupMember::getMemberDisplayName(QVFriend* friendRecord) {
    if (friendRecord && !friendRecord->getAlias().empty()) {
        return friendRecord->getAlias();
    }
    if (!getAlias().empty()) {
        return getAlias();
    }
    return user ? user->nickname : std::nullopt;
}

const JsonFields<QVGroupMember>& QVGroupMember::jsonFields() {
    static const auto fields = JsonFields<QVGroupMember>()
                                   .optional("id", &QVGroupMember::member_id)
                                   .optional("group", &QVGroupMember::group_id)
                                   .optional("member", &QVGroupMember::user)
                                   .optional("alias", &QVGroupMember::alias)
                                   .optional("create_time", &QVGroupMember::create_time)
                                   .optional("update_time", &QVGroupMember::update_time)
                                   .optional("group_role", &QVGroupMember::group_role)
                                   .optional("disturb_mode", &QVGroupMember::disturb_mode)
                                   .optional("status", &QVGroupMember::status);
    return fields;
}

}  // namespace quelto
