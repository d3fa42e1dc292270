/*
 * Maps the JSON keys of a banner advertisement to its fields; a record needs its id, while the
 * title and the picture's address may be missing.
 */
#include "home/QVHomePageAdvertise.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVHomePageAdvertise>& QVHomePageAdvertise::jsonFields() {
    static const auto fields = JsonFields<QVHomePageAdvertise>()
                                   .required("id", &QVHomePageAdvertise::id)
                                   .optional("title", &QVHomePageAdvertise::title)
                                   .optional("url", &QVHomePageAdvertise::url);
    return fields;
}

}  // namespace quelto
