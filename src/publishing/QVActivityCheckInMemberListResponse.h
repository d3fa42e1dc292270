#pragma once
// The members of a check-in, one page, with how many have checked in.

#include <cstdint>
#include <optional>

#include "core/JsonFields.h"
#include "core/QVListResponse.h"
#include "publishing/QVActivityCheckInMember.h"

namespace quelto {

class QVActivityCheckInMemberListResponse : public QVListResponse<QVActivityCheckInMember> {
public:
    std::optional<std::int64_t> signed_count;

    static const JsonFields<QVActivityCheckInMemberListResponse>& jsonFields();
};

}  // namespace quelto
