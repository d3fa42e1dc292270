/*
 * Maps the JSON keys of a check-in to its members; the key "signed" fills isCheckedIn, the others
 * match their member's name.
 */
#include "publishing/QVActivityCheckIn.h"

#include "core/JsonMapper.h"
#include "people/QVUser.h"

namespace quelto {

const JsonFields<QVActivityCheckIn>& QVActivityCheckIn::jsonFields() {
    // Built once, on the first call, with other threads waiting meanwhile; later calls return the
    // same table. Each key is optional, so readers must expect absent values and a null author.
    static const auto fields = JsonFields<QVActivityCheckIn>()
                                   .optional("id", &QVActivityCheckIn::id)
                                   .optional("status", &QVActivityCheckIn::status)
                                   .optional("signed", &QVActivityCheckIn::isCheckedIn)
                                   .optional("code", &QVActivityCheckIn::code)
                                   .optional("reason", &QVActivityCheckIn::reason)
                                   .optional("create_time", &QVActivityCheckIn::create_time)
                                   .optional("author", &QVActivityCheckIn::author)
                                   .optional("activityID", &QVActivityCheckIn::activityID);
    return fields;
}

}  // namespace quelto
