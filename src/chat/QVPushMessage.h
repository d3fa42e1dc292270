#pragma once
// The payload of the push service, also the text of a chat message that carries an event:
// `type` 0 carries a chat message in `data`, 1 an in-app event numbered by `action`, whose
// object `data` is read by that action's model.

#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/JsonFields.h"
#include "core/QVTextResponse.h"

namespace quelto {

class QVPushMessage {
public:
    static constexpr std::int32_t kChatMessage = 0;
    static constexpr std::int32_t kInAppEvent = 1;

    std::int32_t type = kChatMessage;  // required
    std::optional<std::int32_t> action;
    std::shared_ptr<nlohmann::json> data;  // null when absent

    static const JsonFields<QVPushMessage>& jsonFields();
};

// The answer to the push registration and to its removal; its data is never read.
using RegisterPushResponse = QVTextResponse;

}  // namespace quelto
