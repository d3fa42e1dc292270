#pragma once
// A check-in that an activity's author opened; members check in to it with its code. One object
// per round is shared by the screens that show it: the round's page, the member's check-in and
// the scanner change `status` and `isCheckedIn` in place, and the rounds list's cards follow
// `stateChanged`, told after either is set, on the setter's thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "core/QVTextResponse.h"
#include "foundation/ChangeSignal.h"
#include "foundation/Observable.h"

namespace quelto {

class QVUser;

class QVActivityCheckIn {
public:
    std::optional<std::int64_t> id;
    ChangeSignal stateChanged;
    Observable<std::optional<bool>> status{std::nullopt, stateChanged};       // open
    Observable<std::optional<bool>> isCheckedIn{std::nullopt, stateChanged};  // JSON key "signed"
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
