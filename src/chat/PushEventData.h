#pragma once
// The object of a push event, read as the model its action names. Include from source files
// only: it pulls in the JSON mapper.

#include <memory>

#include "core/JsonMapper.h"

namespace quelto {

// None when the event has no object or it does not read as `Model`.
template <JsonModel Model>
std::shared_ptr<Model> readPushEventData(const nlohmann::json* data) {
    return data && data->is_object() ? fromJson<Model>(*data) : nullptr;
}

}  // namespace quelto
