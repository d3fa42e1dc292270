#pragma once
// One message of the short conversation about an application to join an activity, written by
// the applicant or by the activity's author.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVListResponse.h"

namespace quelto {

class QVUser;

class QVActivityApplyComment {
public:
    std::optional<std::int64_t> id;
    std::shared_ptr<QVUser> author;
    std::optional<std::string> create_time;
    std::optional<std::string> comment;
    std::optional<std::int64_t> activity_alert;  // the application's id

    static const JsonFields<QVActivityApplyComment>& jsonFields();
};

// The whole conversation of one application.
using QVActivityApplyDetailResponse = QVListResponse<QVActivityApplyComment>;

}  // namespace quelto
