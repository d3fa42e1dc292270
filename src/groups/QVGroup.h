#pragma once
// A group: a chat group, or one of the groups that say who may see a post (group_private).
// One shared object per group id lives in the people manager; fresh copies from the server are
// merged into it with copyGroup, so screens holding it see the changes: they observe the name,
// the picture, the viewer's own membership and the counts. Its cached members are read from
// several threads, so they are a lock-guarded list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "core/QMSafeMutableArray.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "foundation/Observable.h"
#include "groups/QVGroupMember.h"

namespace quelto {

class QVMediaFile;
class QVUser;

class QVGroup {
public:
    QVGroup();

    std::int64_t id = 0;
    std::shared_ptr<QVUser> owner;
    // The signed-in user's own membership; never null unless set so.
    Observable<std::shared_ptr<QVGroupMember>> member_info;
    Observable<std::optional<std::string>> icon_url;
    std::optional<std::int64_t> max_member;
    Observable<std::optional<std::int64_t>> member_count;  // the server's count
    std::optional<std::int32_t> group_type;
    std::optional<bool> apply_mode;     // joining needs approval
    std::optional<bool> group_private;  // a post-visibility group
    Observable<std::optional<std::string>> group_name;
    Observable<std::optional<std::string>> group_description;  // JSON key "description"
    std::optional<std::string> create_time;
    std::optional<std::string> update_time;
    Observable<std::vector<std::shared_ptr<QVMediaFile>>> image_desc;
    // The members cached on this device, active ones only; the people manager changes the list.
    QMSafeMutableArray<QVGroupMember> group_members;
    Observable<std::optional<std::int64_t>> group_members_count;
    std::string leaveForwardMessage;  // typed when the group card is forwarded; never stored

    // The text of a join application's display status; none outside 0 to 3.
    static std::optional<std::string> getStatusString(std::int64_t status);

    // Merges a fresh copy into this group, every observable through its setter. The members,
    // their count and the forward message stay.
    void copyGroup(const QVGroup& other);
    // The name, never absent: an absent one becomes "" from here on.
    std::string getGroup_name();
    // What a shared card carries and what a page opened from one starts with: the group's
    // public face only (id, name, picture, description and its pictures, counts, approval,
    // kind, the owner's id, name and picture); never anyone's membership or the members.
    std::shared_ptr<QVGroup> cardCopy() const;

    static const JsonFields<QVGroup>& jsonFields();
};

using QVGroupResponse = QVDataResponse<std::shared_ptr<QVGroup>>;
// Chat groups, and the post-visibility groups of "/friend/group/".
using QVGroupListResponse = QVListResponse<QVGroup>;

}  // namespace quelto
