/*
 * Ties the JSON keys "group" and "member" to their shared records, with neither key required for a
 * valid object.
 */
#include "groups/QVF2FGroup.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"

namespace quelto {

const JsonFields<QVF2FGroup>& QVF2FGroup::jsonFields() {
    static const auto fields = JsonFields<QVF2FGroup>()
                                   .optional("group", &QVF2FGroup::group)
                                   .optional("member", &QVF2FGroup::member);
    return fields;
}

}  // namespace quelto
