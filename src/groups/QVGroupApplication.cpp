/*
 * Maps a group application to and from JSON, with its group, user and latest comment as nested
 * records.
 */
#include "groups/QVGroupApplication.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplyCommnet.h"
#include "people/QVUser.h"

namespace quelto {

const JsonFields<QVGroupApplication>& QVGroupApplication::jsonFields() {
    // Only the id is required; the other fields may be missing, so code that reads an application
    // must be ready for one without a group or user.
    static const auto fields = JsonFields<QVGroupApplication>()
                                   .required("id", &QVGroupApplication::id)
                                   .optional("type", &QVGroupApplication::type)
                                   .optional("group", &QVGroupApplication::group)
                                   .optional("user", &QVGroupApplication::user)
                                   .optional("status", &QVGroupApplication::status)
                                   .optional("create_time", &QVGroupApplication::create_time)
                                   .optional("latest_comment", &QVGroupApplication::latest_comment);
    return fields;
}

}  // namespace quelto
