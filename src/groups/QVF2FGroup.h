#pragma once
// The group that a shared four-digit code made or joined, with the signed-in user's
// membership in it.

#include <memory>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVGroup;
class QVGroupMember;

class QVF2FGroup {
public:
    std::shared_ptr<QVGroup> group;
    std::shared_ptr<QVGroupMember> member;

    static const JsonFields<QVF2FGroup>& jsonFields();
};

using QVF2FGroupResponse = QVDataResponse<std::shared_ptr<QVF2FGroup>>;

}  // namespace quelto
