#pragma once
// An activity event pushed to the user: the activity, who invited, who acted, the membership
// concerned and the check-in concerned, as the event's action has them.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/JsonFields.h"

namespace quelto {

class QVActivityCheckIn;
class QVActivityMember;
class QVPublishAtom;
class QVUser;

class QVActivityPushRemind {
public:
    std::shared_ptr<QVPublishAtom> activity;
    std::shared_ptr<QVUser> inviter;
    std::shared_ptr<QVUser> user;
    std::shared_ptr<QVActivityMember> member;
    std::shared_ptr<QVActivityCheckIn> sign;
    // Carried, never read: a value of another form does not fail the event.
    std::optional<std::int64_t> delay;
    std::optional<std::int64_t> joined_code;

    static const JsonFields<QVActivityPushRemind>& jsonFields();
};

}  // namespace quelto
