#pragma once
// One application to join a group with its whole thread, oldest message first, as the thread
// screen loads it.

#include <memory>
#include <vector>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"
#include "groups/QVGroupApplication.h"

namespace quelto {

class QVGroupApplyCommnet;

class QVGroupApplyComment : public QVGroupApplication {
public:
    std::vector<std::shared_ptr<QVGroupApplyCommnet>> comments;

    static const JsonFields<QVGroupApplyComment>& jsonFields();
};

using QVApplyCommentResponse = QVDataResponse<std::shared_ptr<QVGroupApplyComment>>;

}  // namespace quelto
