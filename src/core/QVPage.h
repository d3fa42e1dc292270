#pragma once
// One page of a list answer.

#include <cstdint>
#include <optional>
#include <string>

#include "core/JsonFields.h"

namespace quelto {

class QVPage {
public:
    std::int64_t total_page = 0;  // not used by the client, but required
    std::optional<std::string> next;  // absolute URL of the next page; absent on the last

    static const JsonFields<QVPage>& jsonFields();
};

}  // namespace quelto
