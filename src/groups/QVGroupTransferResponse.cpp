/*
 * Maps the ownership-change event: the group plus the memberships of the former and the new owner.
 * Each is an optional pointer, to be checked before use.
 */
#include "groups/QVGroupTransferResponse.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"

namespace quelto {

const JsonFields<QVGroupTransferResponse>& QVGroupTransferResponse::jsonFields() {
    static const auto fields = JsonFields<QVGroupTransferResponse>()
                                   .optional("group", &QVGroupTransferResponse::group)
                                   .optional("old_owner", &QVGroupTransferResponse::old_owner)
                                   .optional("owner", &QVGroupTransferResponse::owner);
    return fields;
}

}  // namespace quelto
