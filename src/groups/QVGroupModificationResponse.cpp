/*
 * Maps a member-change event. One table serves additions and single-member changes alike, with all
 * four keys registered as optional, so a handler must check whether "members" or "member" was
 * filled before using either.
 */
#include "groups/QVGroupModificationResponse.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"

namespace quelto {

const JsonFields<QVGroupModificationResponse>& QVGroupModificationResponse::jsonFields() {
    static const auto fields = JsonFields<QVGroupModificationResponse>()
                                   .optional("group", &QVGroupModificationResponse::group)
                                   .optional("inviter", &QVGroupModificationResponse::inviter)
                                   .optional("members", &QVGroupModificationResponse::members)
                                   .optional("member", &QVGroupModificationResponse::member);
    return fields;
}

}  // namespace quelto
