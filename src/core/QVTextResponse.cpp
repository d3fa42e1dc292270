/*
 * Builds the field table once, on first use; `meta` is optional, so whoever judges success must
 * expect it null.
 */
#include "core/QVTextResponse.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVTextResponse>& QVTextResponse::jsonFields() {
    static const auto fields = JsonFields<QVTextResponse>()
                                   .optional("meta", &QVTextResponse::meta)
                                   .lenient("data", &QVTextResponse::data);
    return fields;
}

}  // namespace quelto
