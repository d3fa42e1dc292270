#pragma once
// The relation between the signed-in user and another person: a friendship, a request in
// either direction, a refusal, or none. Records are matched by their own `id`, not the user's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "foundation/ChangeSignal.h"
#include "people/QVUser.h"

namespace quelto {

class QVFriend {
public:
    std::optional<std::int64_t> id;
    std::optional<std::int32_t> status;   // 0 added, 1 pending, 2 inviting, 3 denied, 4 stranger
    std::shared_ptr<QVUser> friend_info;  // JSON key "friend"; its friend_status mirrors status
    std::optional<std::string> alias;
    std::optional<std::string> comment;
    std::optional<std::string> create_time;
    std::optional<std::string> update_time;
    std::optional<std::string> phone_name;  // the name in the phone's address book
    std::optional<bool> disturb_mode;       // the chat with this friend is muted

    // Told after copyFriend changed the alias, on the merging thread.
    ChangeSignal aliasChanged;

    // The localised text of a status code; none for codes outside 0 to 4.
    static std::optional<std::string> getStatusString(std::int64_t status);

    // Merges `other` into this record; the user object this record holds stays the same
    // object, so screens holding it see the merged values.
    void copyFriend(const QVFriend& other);
    // The alias, never absent: an absent one becomes "" from here on.
    const std::string& getAlias();
    std::optional<std::string> getFriendDisplayName();

    static const JsonFields<QVFriend>& jsonFields();
};

using QVFriendListResponse = QVListResponse<QVFriend>;
using QVFriendOperationResponse = QVDataResponse<std::shared_ptr<QVFriend>>;
// Each record carries `status` and `phone_name`.
using QVMatchFriendListResponse = QVDataResponse<std::vector<std::shared_ptr<QVFriend>>>;
// Each user carries its `friend_status`.
using QVFriendSearchListResponse = QVListResponse<QVUser>;

}  // namespace quelto
