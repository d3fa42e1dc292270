/*
 * Builds on first use the table that reads a password answer, shared by later calls.
 */
#include "account/QVPassword.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVPassword>& QVPassword::jsonFields() {
    static const auto fields = JsonFields<QVPassword>()
                                   .required("meta", &QVPassword::meta)
                                   .lenient("data", &QVPassword::data);
    return fields;
}

}  // namespace quelto
