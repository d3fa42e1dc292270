#pragma once
// A share link that the server made for a post or a group.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVShareURL {
public:
    std::int64_t id = 0;  // required
    std::optional<std::string> share_url;
    std::optional<std::string> create_time;

    static const JsonFields<QVShareURL>& jsonFields();
};

using QVShareURLResponse =
    QVCheckedResponse<QVDataResponse<std::shared_ptr<QVShareURL>>, RequiredKeys::Meta>;

}  // namespace quelto
