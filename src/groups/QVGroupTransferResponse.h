#pragma once
// A group push event: the group changed hands.

#include <memory>

#include "core/JsonFields.h"

namespace quelto {

class QVGroup;
class QVGroupMember;

class QVGroupTransferResponse {
public:
    std::shared_ptr<QVGroup> group;
    std::shared_ptr<QVGroupMember> old_owner;
    std::shared_ptr<QVGroupMember> owner;

    static const JsonFields<QVGroupTransferResponse>& jsonFields();
};

}  // namespace quelto
