/*
 * Ties the JSON keys of a share link to its members in one table, built on first use, in which the
 * id alone is required.
 */
#include "publishing/QVShareURL.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVShareURL>& QVShareURL::jsonFields() {
    static const auto fields = JsonFields<QVShareURL>()
                                   .required("id", &QVShareURL::id)
                                   .optional("share_url", &QVShareURL::share_url)
                                   .optional("create_time", &QVShareURL::create_time);
    return fields;
}

}  // namespace quelto
