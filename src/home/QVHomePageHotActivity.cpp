/*
 * Maps the two JSON keys of a banner item; both are optional, so an item may carry an activity, an
 * advertisement, both or neither.
 */
#include "home/QVHomePageHotActivity.h"

#include "core/JsonMapper.h"
#include "home/QVHomePageAdvertise.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

const JsonFields<QVHomePageHotActivity>& QVHomePageHotActivity::jsonFields() {
    static const auto fields = JsonFields<QVHomePageHotActivity>()
                                   .optional("activity", &QVHomePageHotActivity::activity)
                                   .optional("advertise", &QVHomePageHotActivity::advertise);
    return fields;
}

}  // namespace quelto
