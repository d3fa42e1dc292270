#pragma once
// A group push event: the group was dissolved.

#include <memory>

#include "core/JsonFields.h"

namespace quelto {

class QVGroup;

class QVGroupDeleteResponse {
public:
    std::shared_ptr<QVGroup> group;

    static const JsonFields<QVGroupDeleteResponse>& jsonFields();
};

}  // namespace quelto
