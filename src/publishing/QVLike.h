/*
 * Declares the data of a like, filled through its field table, and the response type that wraps
 * it.
 */
#pragma once
// One like of a post.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVUser;

class QVLike {
public:
    std::int64_t id = 0;  // required
    std::shared_ptr<QVUser> author;
    std::optional<std::int64_t> object_id;
    std::optional<std::int32_t> object_type;
    std::optional<std::string> create_time;
    std::optional<std::string> target_comment;

    static const JsonFields<QVLike>& jsonFields();
};

using QVLikeResponse = QVCheckedResponse<QVDataResponse<std::shared_ptr<QVLike>>, RequiredKeys::Meta>;

}  // namespace quelto
