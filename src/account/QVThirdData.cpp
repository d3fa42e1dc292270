/*
 * Ties the login answer's three JSON keys to their members in one shared table; all are optional,
 * so each may be missing.
 */
#include "account/QVThirdData.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVThirdData>& QVThirdData::jsonFields() {
    static const auto fields = JsonFields<QVThirdData>()
                                   .optional("token", &QVThirdData::token)
                                   .optional("user", &QVThirdData::user)
                                   .optional("login_time", &QVThirdData::login_time);
    return fields;
}

}  // namespace quelto
