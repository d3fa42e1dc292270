#pragma once
// One member in the member list of a check-in.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"

namespace quelto {

class QVUser;

class QVActivityCheckInMember {
public:
    std::optional<std::int64_t> id;
    std::optional<bool> status;  // has checked in
    std::optional<std::string> create_time;
    std::shared_ptr<QVUser> user;

    static const JsonFields<QVActivityCheckInMember>& jsonFields();
};

}  // namespace quelto
