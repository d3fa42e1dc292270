/*
 * Maps the event's only key, "group", through a table built once, on first use, and then shared.
 */
#include "groups/QVGroupDeleteResponse.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"

namespace quelto {

const JsonFields<QVGroupDeleteResponse>& QVGroupDeleteResponse::jsonFields() {
    static const auto fields =
        JsonFields<QVGroupDeleteResponse>().optional("group", &QVGroupDeleteResponse::group);
    return fields;
}

}  // namespace quelto
