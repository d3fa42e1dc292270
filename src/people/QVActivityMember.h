#pragma once
// One member of an activity, as the activity's member list sends it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVListResponse.h"
#include "people/QVUser.h"

namespace quelto {

class QVActivityMember {
public:
    std::optional<std::int64_t> id;  // the membership record's id
    std::optional<std::int32_t> status;
    std::optional<std::int64_t> activity;
    std::optional<std::string> join_code;
    std::optional<std::string> create_time;
    std::optional<std::string> update_time;
    std::shared_ptr<QVUser> member;

    static const JsonFields<QVActivityMember>& jsonFields();
};

using QVActivityAccountsResponse = QVListResponse<QVActivityMember>;

}  // namespace quelto
