#include "activities/QVActivityPushRemind.h"

#include "core/JsonMapper.h"
#include "people/QVActivityMember.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

const JsonFields<QVActivityPushRemind>& QVActivityPushRemind::jsonFields() {
    static const auto fields = JsonFields<QVActivityPushRemind>()
                                   .optional("activity", &QVActivityPushRemind::activity)
                                   .optional("inviter", &QVActivityPushRemind::inviter)
                                   .optional("user", &QVActivityPushRemind::user)
                                   .optional("member", &QVActivityPushRemind::member)
                                   .optional("sign", &QVActivityPushRemind::sign);
    return fields;
}

}  // namespace quelto
