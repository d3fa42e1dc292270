/*
 * Maps the three feedback keys to members in a table built on the first call and shared
 * afterwards; an absent key leaves its member unset.
 */
#include "settings/QVFeedback.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVFeedback>& QVFeedback::jsonFields() {
    static const auto fields = JsonFields<QVFeedback>()
                                   .optional("id", &QVFeedback::id)
                                   .optional("content", &QVFeedback::content)
                                   .optional("create_time", &QVFeedback::create_time);
    return fields;
}

}  // namespace quelto
