/*
 * Tells the JSON mapper which three keys fill a comment notice; the table is built on the first
 * call, kept in a function static and handed out by reference afterwards.
 */
#include "comments/QVCommentPushMsgResponse.h"

#include "comments/QVComment.h"
#include "core/JsonMapper.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

const JsonFields<QVCommentPushMsgResponse>& QVCommentPushMsgResponse::jsonFields() {
    static const auto fields = JsonFields<QVCommentPushMsgResponse>()
                                   .lenient("unRead", &QVCommentPushMsgResponse::unRead)
                                   .optional("comment", &QVCommentPushMsgResponse::comment)
                                   .optional("object", &QVCommentPushMsgResponse::object);
    return fields;
}

}  // namespace quelto
