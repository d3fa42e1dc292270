/*
 * Gives the badge record its JSON form, a group and its count, with both keys registered as
 * optional.
 */
#include "groups/QVGroupApply.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"

namespace quelto {

const JsonFields<QVGroupApply>& QVGroupApply::jsonFields() {
    static const auto fields = JsonFields<QVGroupApply>()
                                   .optional("group", &QVGroupApply::group)
                                   .optional("alertCount", &QVGroupApply::alertCount);
    return fields;
}

}  // namespace quelto
