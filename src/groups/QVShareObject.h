#pragma once
// A shared card in a chat message of content type 6: `obj_type` 0 is a group, the only kind
// made or read, and `obj` the group with every stored field.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/JsonFields.h"

namespace quelto {

class QVGroup;

class QVShareObject {
public:
    std::optional<std::int32_t> obj_type;
    std::shared_ptr<QVGroup> obj;

    static const JsonFields<QVShareObject>& jsonFields();
};

}  // namespace quelto
