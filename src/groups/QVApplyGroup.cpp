/*
 * Maps a join application event between JSON and its two shared records, either of which may be
 * absent.
 */
#include "groups/QVApplyGroup.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"

namespace quelto {

const JsonFields<QVApplyGroup>& QVApplyGroup::jsonFields() {
    static const auto fields = JsonFields<QVApplyGroup>()
                                   .optional("group", &QVApplyGroup::group)
                                   .optional("member", &QVApplyGroup::member);
    return fields;
}

}  // namespace quelto
