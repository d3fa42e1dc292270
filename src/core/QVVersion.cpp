/*
 * Ties the JSON keys of a version answer to QVVersion's members for the mapper; only "version" is
 * required. The table is built on the first call and shared afterwards, so callers get a lasting
 * reference.
 */
#include "core/QVVersion.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVVersion>& QVVersion::jsonFields() {
    static const auto fields = JsonFields<QVVersion>()
                                   .required("version", &QVVersion::version)
                                   .optional("description", &QVVersion::version_description)
                                   .optional("update_url", &QVVersion::update_url)
                                   .optional("plist_path", &QVVersion::plist_path)
                                   .optional("force_update", &QVVersion::force_update)
                                   .optional("create_time", &QVVersion::create_time);
    return fields;
}

}  // namespace quelto
