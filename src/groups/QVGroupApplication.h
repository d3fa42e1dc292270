#pragma once
// One application to join a group, as the application lists have it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVGroup;
class QVGroupApplyCommnet;
class QVUser;

class QVGroupApplication {
public:
    std::int64_t id = 0;
    std::optional<std::int64_t> type;
    std::shared_ptr<QVGroup> group;
    std::shared_ptr<QVUser> user;        // the applicant
    std::optional<std::int32_t> status;  // 0 pending, 1 approved
    std::optional<std::string> create_time;
    std::shared_ptr<QVGroupApplyCommnet> latest_comment;

    static const JsonFields<QVGroupApplication>& jsonFields();
};

using QVGroupApplicationListResponse =
    QVDataResponse<std::vector<std::shared_ptr<QVGroupApplication>>>;

}  // namespace quelto
