#pragma once
// One user's membership of one group. Its JSON "id" is the membership's own id (member_id),
// "group" the group's id and "member" the user.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "foundation/ChangeSignal.h"
#include "people/QVUser.h"

namespace quelto {

class QVFriend;

class QVGroupMember {
public:
    std::optional<std::int64_t> member_id;
    std::optional<std::int64_t> group_id;
    std::shared_ptr<QVUser> user;
    std::optional<std::string> alias;  // the member's name inside the group
    std::optional<std::string> create_time;
    std::optional<std::string> update_time;
    std::optional<std::int32_t> group_role;  // 0 owner, 1 administrator, 2 member
    std::optional<bool> disturb_mode;         // the member muted the group's chat
    std::optional<std::int32_t> status;       // 0 an active membership

    // Told, on the changing thread, after a merge or a change the server accepted (the alias,
    // the mute switch, the role) wrote into this record.
    ChangeSignal changed;

    // Takes each of the other's fields that is present, and merges its user into this one's.
    void copyGroupMember(const QVGroupMember& other);
    // "GROUP_OWNER" or "GROUP_ADMIN" text; none for ordinary members and for a member
    // without a role.
    std::optional<std::string> getMemberRoleString() const;
    // The alias, never absent: an absent one becomes "" from here on.
    const std::string& getAlias();
    // The friend alias the signed-in user gave, else the group alias, else the nickname.
    std::optional<std::string> getMemberDisplayName();
    // The same name given the signed-in user's friend record of this member (null: none).
    std::optional<std::string> getMemberDisplayName(QVFriend* friendRecord);

    static const JsonFields<QVGroupMember>& jsonFields();
};

using QVGroupMemberResponse = QVDataResponse<std::shared_ptr<QVGroupMember>>;
// `count` is the group's whole number of members, not the page's.
using QVGroupMembersListResponse = QVListResponse<QVGroupMember>;

}  // namespace quelto
