#pragma once
// One activity alert the server keeps for the signed-in user: a join, an invitation, a removal,
// a change, a cancellation, a reminder, a notice, a check-in round, or an application to join
// an activity whose author approves members (type 10). The alerts and applications are read
// from their answers only; they are never stored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVListResponse.h"
#include "core/QVTextResponse.h"

namespace quelto {

class QVActivityApplyComment;
class QVActivityCheckIn;
class QVPublishAtom;
class QVUser;

class QVActivityRemind {
public:
    // Kinds of alert.
    static constexpr std::int32_t kTypeJoin = 0;
    static constexpr std::int32_t kTypeInvite = 1;
    static constexpr std::int32_t kTypeRemove = 2;
    static constexpr std::int32_t kTypeQuit = 3;
    static constexpr std::int32_t kTypeDelete = 4;
    static constexpr std::int32_t kTypeStartReminder = 5;
    static constexpr std::int32_t kTypeUpdate = 6;
    static constexpr std::int32_t kTypeCancel = 7;
    static constexpr std::int32_t kTypeJoined = 8;
    static constexpr std::int32_t kTypeNotice = 9;
    static constexpr std::int32_t kTypeApplication = 10;
    static constexpr std::int32_t kTypeCheckInBegin = 11;
    static constexpr std::int32_t kTypeCheckInEnd = 12;

    // `apply_status` on the wire.
    static constexpr std::int32_t kApplyApproved = 0;
    static constexpr std::int32_t kApplyWaiting = 2;

    // How an application shows to the signed-in user (QVActivityRemindManager::getActivityApplyStatus).
    static constexpr std::int32_t kStateAdded = 0;
    static constexpr std::int32_t kStatePending = 1;  // the only state the author approves in
    static constexpr std::int32_t kStateApplying = 2;
    static constexpr std::int32_t kStateNotApproved = 3;
    static constexpr std::int32_t kStateApproved = 4;

    std::int64_t id = 0;
    std::optional<std::int64_t> join_code;
    std::optional<std::int32_t> type;
    std::shared_ptr<QVUser> owner;   // the activity's author
    std::shared_ptr<QVUser> sender;  // whom the alert is about; of an application, the applicant
    std::shared_ptr<QVPublishAtom> activity;
    std::shared_ptr<QVActivityCheckIn> sign;
    std::optional<std::string> comment;  // the reason of a deletion or cancellation
    std::optional<std::string> create_time;
    std::optional<std::int32_t> apply_status;
    std::shared_ptr<QVActivityApplyComment> comments;  // one record, despite the name

    // The shown text of a display state; none outside 0 to 4.
    static std::optional<std::string> getStatusString(std::int32_t state);

    static const JsonFields<QVActivityRemind>& jsonFields();
};

// A page of alerts: an answer without `data` does not read.
using QVActivityRemindListResponse = QVCheckedResponse<QVListResponse<QVActivityRemind>, RequiredKeys::Data>;
// The applications to one activity, whole.
using QVActivityApplyListResponse = QVListResponse<QVActivityRemind>;
// The answers to an approval, a reply and an application: judged by `meta` alone.
using QVActivityApplyResponse = QVTextResponse;

}  // namespace quelto
