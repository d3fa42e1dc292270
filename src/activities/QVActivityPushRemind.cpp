/*
 * Binds the JSON keys of a pushed activity event to its members, the five related objects as
 * optional keys and the two numbers as lenient ones. The mapper that reads an event works from
 * this one table.
 */
#include "activities/QVActivityPushRemind.h"

#include "core/JsonMapper.h"
#include "people/QVActivityMember.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

const JsonFields<QVActivityPushRemind>& QVActivityPushRemind::jsonFields() {
    // Built on the first call and shared by reference from then on; C++ makes that first
    // initialisation thread-safe.
    static const auto fields = JsonFields<QVActivityPushRemind>()
                                   .optional("activity", &QVActivityPushRemind::activity)
                                   .optional("inviter", &QVActivityPushRemind::inviter)
                                   .optional("user", &QVActivityPushRemind::user)
                                   .optional("member", &QVActivityPushRemind::member)
                                   .optional("sign", &QVActivityPushRemind::sign)
                                   .lenient("delay", &QVActivityPushRemind::delay)
                                   .lenient("joined_code", &QVActivityPushRemind::joined_code);
    return fields;
}

}  // namespace quelto
