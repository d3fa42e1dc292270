#pragma once
// A comment notice: a new comment on one of the user's posts, with the post; also the payload
// of the new comment's in-app event. Its unread mark is carried as the server sends it and
// judged by nothing, so a mark of another form is dropped rather than failing the notice.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/JsonFields.h"
#include "core/QVListResponse.h"

namespace quelto {

class QVComment;
class QVPublishAtom;

class QVCommentPushMsgResponse {
public:
    std::optional<std::int64_t> unRead;
    std::shared_ptr<QVComment> comment;
    std::shared_ptr<QVPublishAtom> object;

    static const JsonFields<QVCommentPushMsgResponse>& jsonFields();
};

using QVCommentPushMsgListResponse = QVListResponse<QVCommentPushMsgResponse>;

}  // namespace quelto
