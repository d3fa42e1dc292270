/*
 * Builds the status field table once, on first use, with `code` a required key.
 */
#include "core/QVMeta.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVMeta>& QVMeta::jsonFields() {
    static const auto fields = JsonFields<QVMeta>().required("code", &QVMeta::code);
    return fields;
}

}  // namespace quelto
