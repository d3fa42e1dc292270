#pragma once
// A check-in that an activity's author opened; members check in to it with its code.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "core/QVTextResponse.h"

namespace quelto {

class QVUser;

class QVActivityCheckIn {
public:
    std::optional<std::int64_t> id;
    std::optional<bool> status;       // open
    std::optional<bool> isCheckedIn;  // JSON key "signed"
    std::optional<std::string> code;
    std::optional<std::string> reason;  // empty: the default title
    std::optional<std::string> create_time;
    std::shared_ptr<QVUser> author;
    std::optional<std::int64_t> activityID;  // filled in by the check-in list, not the server

    static const JsonFields<QVActivityCheckIn>& jsonFields();
};

using QVActivityCheckInResponse =
    QVCheckedResponse<QVDataResponse<std::shared_ptr<QVActivityCheckIn>>, RequiredKeys::Meta>;
using QVActivityCheckInListResponse = QVListResponse<QVActivityCheckIn>;
// A member's check-in: `meta` only.
using QVActivityMemberCheckInResponse = QVCheckedResponse<QVTextResponse, RequiredKeys::Meta>;

}  // namespace quelto
