/*
 * Ties five JSON keys to the members of the same names, in one table that is built on the first
 * call and shared by later ones.
 */
#include "activities/QVActivityApplyComment.h"

#include "core/JsonMapper.h"
#include "people/QVUser.h"

namespace quelto {

const JsonFields<QVActivityApplyComment>& QVActivityApplyComment::jsonFields() {
    // A local static is initialised once, even if several threads call first, so the returned
    // reference stays valid.
    static const auto fields = JsonFields<QVActivityApplyComment>()
                                   .optional("id", &QVActivityApplyComment::id)
                                   .optional("author", &QVActivityApplyComment::author)
                                   .optional("create_time", &QVActivityApplyComment::create_time)
                                   .optional("comment", &QVActivityApplyComment::comment)
                                   .optional("activity_alert", &QVActivityApplyComment::activity_alert);
    return fields;
}

}  // namespace quelto
