#pragma once
// The badge record of one group with unseen join-application events. Exists only on the client.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/JsonFields.h"

namespace quelto {

class QVGroup;

class QVGroupApply {
public:
    std::shared_ptr<QVGroup> group;
    std::optional<std::int64_t> alertCount;

    static const JsonFields<QVGroupApply>& jsonFields();
};

}  // namespace quelto
