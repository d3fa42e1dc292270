#pragma once
// The data of the push event that answers a friend request the signed-in user sent.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/JsonFields.h"
#include "people/QVFriend.h"

namespace quelto {

class QVFriendAddResultResponse {
public:
    std::optional<std::int32_t> approved;   // 1 approved, 0 refused
    std::shared_ptr<QVFriend> friend_info;  // JSON key "friend"

    static const JsonFields<QVFriendAddResultResponse>& jsonFields();
};

}  // namespace quelto
