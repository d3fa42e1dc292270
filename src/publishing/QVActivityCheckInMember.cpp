/*
 * Maps the JSON of one entry in a check-in's member list to its members.
 */
#include "publishing/QVActivityCheckInMember.h"

#include "core/JsonMapper.h"
#include "people/QVUser.h"

namespace quelto {

const JsonFields<QVActivityCheckInMember>& QVActivityCheckInMember::jsonFields() {
    // A function-local static, built on the first call and shared by reference afterwards. No key
    // is required, so user may be null.
    static const auto fields = JsonFields<QVActivityCheckInMember>()
                                   .optional("id", &QVActivityCheckInMember::id)
                                   .optional("status", &QVActivityCheckInMember::status)
                                   .optional("create_time", &QVActivityCheckInMember::create_time)
                                   .optional("user", &QVActivityCheckInMember::user);
    return fields;
}

}  // namespace quelto
