/*
 * Maps the JSON of a join-application event to its single field, the application under "request",
 * which is registered as optional.
 */
#include "groups/QVGroupApplicationResponse.h"

#include "core/JsonMapper.h"
#include "groups/QVGroupApplication.h"

namespace quelto {

const JsonFields<QVGroupApplicationResponse>& QVGroupApplicationResponse::jsonFields() {
    static const auto fields = JsonFields<QVGroupApplicationResponse>().optional(
        "request", &QVGroupApplicationResponse::request);
    return fields;
}

}  // namespace quelto
