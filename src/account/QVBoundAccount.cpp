/*
 * Maps the JSON key "type" to its member through a table built once.
 */
#include "account/QVBoundAccount.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVBoundAccount>& QVBoundAccount::jsonFields() {
    static const auto fields = JsonFields<QVBoundAccount>().optional("type", &QVBoundAccount::type);
    return fields;
}

}  // namespace quelto
