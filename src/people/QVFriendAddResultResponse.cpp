/*
 * Maps the "approved" and "friend" keys of the answer to their fields, through a table built on
 * the first call and reused afterwards.
 */
#include "people/QVFriendAddResultResponse.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVFriendAddResultResponse>& QVFriendAddResultResponse::jsonFields() {
    static const auto fields = JsonFields<QVFriendAddResultResponse>()
                                   .optional("approved", &QVFriendAddResultResponse::approved)
                                   .optional("friend", &QVFriendAddResultResponse::friend_info);
    return fields;
}

}  // namespace quelto
