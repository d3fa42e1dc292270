#pragma once
// A like notice: the like and the liked post; also the payload of the like's in-app event.

#include <memory>
#include <optional>

#include "core/JsonFields.h"
#include "core/QVListResponse.h"

namespace quelto {

class QVLike;
class QVPublishAtom;

class QVLikePushMsgResponse {
public:
    std::optional<bool> unRead;
    std::shared_ptr<QVLike> like;
    std::shared_ptr<QVPublishAtom> object;

    static const JsonFields<QVLikePushMsgResponse>& jsonFields();
};

using QVLikePushMsgListResponse = QVListResponse<QVLikePushMsgResponse>;

}  // namespace quelto
