/*
 * Builds the field table of a failed request's body once; an unexpected form is tolerated for the
 * explanation, not the status.
 */
#include "core/QVErrorResponse.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVErrorResponse>& QVErrorResponse::jsonFields() {
    static const auto fields = JsonFields<QVErrorResponse>()
                                   .optional("meta", &QVErrorResponse::meta)
                                   .lenient("data", &QVErrorResponse::data);
    return fields;
}

}  // namespace quelto
