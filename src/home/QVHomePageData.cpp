/*
 * Maps the JSON keys of the home data to its five lists, each optional, so a reply may leave areas
 * out. The header only declares the item types, hence their includes here.
 */
#include "home/QVHomePageData.h"

#include "core/JsonMapper.h"
#include "home/QVHomePageHotActivity.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

const JsonFields<QVHomePageData>& QVHomePageData::jsonFields() {
    // Built once, on the first call, and then shared.
    static const auto fields = JsonFields<QVHomePageData>()
                                   .optional("advertise_activity", &QVHomePageData::advertise_activity)
                                   .optional("start_activity", &QVHomePageData::start_activity)
                                   .optional("activity_show", &QVHomePageData::activity_show)
                                   .optional("friend_joined_activity", &QVHomePageData::friend_joined_activity)
                                   .optional("activity_you_like", &QVHomePageData::activity_you_like);
    return fields;
}

}  // namespace quelto
