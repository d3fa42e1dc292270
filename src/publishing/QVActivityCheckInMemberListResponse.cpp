/*
 * Extends the field table of a list page with the count of members who have checked in.
 */
#include "publishing/QVActivityCheckInMemberListResponse.h"

#include "core/JsonMapper.h"
#include "people/QVUser.h"

namespace quelto {

const JsonFields<QVActivityCheckInMemberListResponse>&
QVActivityCheckInMemberListResponse::jsonFields() {
    // Without inherit() the table would hold signed_count alone and lose the page's own fields.
    static const auto fields =
        JsonFields<QVActivityCheckInMemberListResponse>()
            .inherit(QVListResponse<QVActivityCheckInMember>::jsonFields())
            .optional("signed_count", &QVActivityCheckInMemberListResponse::signed_count);
    return fields;
}

}  // namespace quelto
