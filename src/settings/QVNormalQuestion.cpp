/*
 * Maps a question's JSON keys to members through one shared static table. The `id` is a plain
 * integer with no unset state, hence required, while the other four can stay empty without failing
 * the entry.
 */
#include "settings/QVNormalQuestion.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVNormalQuestion>& QVNormalQuestion::jsonFields() {
    static const auto fields = JsonFields<QVNormalQuestion>()
                                   .required("id", &QVNormalQuestion::id)
                                   .optional("question", &QVNormalQuestion::question)
                                   .optional("answer", &QVNormalQuestion::answer)
                                   .optional("index", &QVNormalQuestion::index)
                                   .optional("create_time", &QVNormalQuestion::create_time);
    return fields;
}

}  // namespace quelto
