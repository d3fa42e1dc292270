/*
 * Renders a key-value row as readable text, turning its creation time into fractional seconds
 * printed with six decimals.
 */
#include "core/LRSKeyValueItem.h"

#include "foundation/JsonText.h"

namespace quelto {

std::string LRSKeyValueItem::description() const {
    const auto seconds =
        std::chrono::duration<double>(createdTime.time_since_epoch()).count();
    return "id=" + itemId + ", value=" + jsonText(itemObject) + ", timeStamp=" + std::to_string(seconds);
}

}  // namespace quelto
