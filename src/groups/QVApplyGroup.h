#pragma once
// A group push event: someone applied to join; `member` is the applicant's membership.

#include <memory>

#include "core/JsonFields.h"

namespace quelto {

class QVGroup;
class QVGroupMember;

class QVApplyGroup {
public:
    std::shared_ptr<QVGroup> group;
    std::shared_ptr<QVGroupMember> member;

    static const JsonFields<QVApplyGroup>& jsonFields();
};

}  // namespace quelto
