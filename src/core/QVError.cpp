/*
 * Builds once, on first use, the JSON field table with an optional key.
 */
#include "core/QVError.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVError>& QVError::jsonFields() {
    static const auto fields = JsonFields<QVError>().optional("detail", &QVError::detail);
    return fields;
}

}  // namespace quelto
