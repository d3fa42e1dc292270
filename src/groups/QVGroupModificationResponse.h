#pragma once
// A group push event about members: added (`members`), removed, left or joined
// (`member`), with the membership of whoever made the change (`inviter`).

#include <memory>
#include <vector>

#include "core/JsonFields.h"

namespace quelto {

class QVGroup;
class QVGroupMember;

class QVGroupModificationResponse {
public:
    std::shared_ptr<QVGroup> group;
    std::shared_ptr<QVGroupMember> inviter;
    std::vector<std::shared_ptr<QVGroupMember>> members;
    std::shared_ptr<QVGroupMember> member;

    static const JsonFields<QVGroupModificationResponse>& jsonFields();
};

}  // namespace quelto
