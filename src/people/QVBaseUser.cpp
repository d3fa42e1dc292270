/*
 * Builds, once, the table that maps a person's JSON keys to fields; only id is required, so code
 * keyed on it need not handle a missing one.
 */
#include "people/QVBaseUser.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVBaseUser>& QVBaseUser::jsonFields() {
    static const auto fields =
        JsonFields<QVBaseUser>()
            .required("id", &QVBaseUser::id)
            .optional("nickname", &QVBaseUser::nickname)
            .optional("icon_url", &QVBaseUser::icon_url)
            .optional("third_party_icon_url", &QVBaseUser::third_party_icon_url)
            .optional("openid", &QVBaseUser::openid)
            .optional("role", &QVBaseUser::role);
    return fields;
}

}  // namespace quelto
