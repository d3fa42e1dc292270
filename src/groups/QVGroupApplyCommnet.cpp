/*
 * Maps one thread message to and from its JSON keys. Text, author and creation time are registered
 * as optional, so users must expect gaps.
 */
#include "groups/QVGroupApplyCommnet.h"

#include "core/JsonMapper.h"
#include "people/QVUser.h"

namespace quelto {

const JsonFields<QVGroupApplyCommnet>& QVGroupApplyCommnet::jsonFields() {
    static const auto fields = JsonFields<QVGroupApplyCommnet>()
                                   .optional("text", &QVGroupApplyCommnet::text)
                                   .optional("author", &QVGroupApplyCommnet::author)
                                   .optional("create_time", &QVGroupApplyCommnet::create_time);
    return fields;
}

}  // namespace quelto
