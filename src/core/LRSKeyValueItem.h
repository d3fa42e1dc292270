#pragma once
// One row of a key-value table as read back.

#include <string>

#include <nlohmann/json.hpp>

#include "foundation/Clock.h"

namespace quelto {

class LRSKeyValueItem {
public:
    std::string itemId;
    // The decoded JSON value; in list reads, the raw text (as a JSON string) when it does not
    // decode.
    nlohmann::json itemObject;
    Date createdTime;

    // "id=<id>, value=<value>, timeStamp=<seconds since 1970>"; text that is not UTF-8 shows
    // as U+FFFD.
    std::string description() const;
};

}  // namespace quelto
