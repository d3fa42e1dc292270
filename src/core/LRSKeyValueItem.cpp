#include "core/LRSKeyValueItem.h"

namespace quelto {

std::string LRSKeyValueItem::description() const {
    const auto seconds =
        std::chrono::duration<double>(createdTime.time_since_epoch()).count();
    return "id=" + itemId + ", value=" + itemObject.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ", timeStamp=" + std::to_string(seconds);
}

}  // namespace quelto
