/*
 * Maps the JSON of a like to its members through one table, built on first use.
 */
#include "publishing/QVLike.h"

#include "core/JsonMapper.h"
#include "people/QVUser.h"

namespace quelto {

const JsonFields<QVLike>& QVLike::jsonFields() {
    // Only id is required: it is a plain integer that cannot show absence, while the other members
    // can be empty or null.
    static const auto fields = JsonFields<QVLike>()
                                   .required("id", &QVLike::id)
                                   .optional("author", &QVLike::author)
                                   .optional("object_id", &QVLike::object_id)
                                   .optional("object_type", &QVLike::object_type)
                                   .optional("create_time", &QVLike::create_time)
                                   .optional("target_comment", &QVLike::target_comment);
    return fields;
}

}  // namespace quelto
