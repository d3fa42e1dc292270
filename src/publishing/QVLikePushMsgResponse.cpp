/*
 * Maps the JSON of a like notice to its unread flag, the like and the liked post.
 */
#include "publishing/QVLikePushMsgResponse.h"

#include "core/JsonMapper.h"
#include "publishing/QVLike.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

const JsonFields<QVLikePushMsgResponse>& QVLikePushMsgResponse::jsonFields() {
    // All three keys are optional, so like and object can be null and need a test before use.
    static const auto fields = JsonFields<QVLikePushMsgResponse>()
                                   .optional("unRead", &QVLikePushMsgResponse::unRead)
                                   .optional("like", &QVLikePushMsgResponse::like)
                                   .optional("object", &QVLikePushMsgResponse::object);
    return fields;
}

}  // namespace quelto
