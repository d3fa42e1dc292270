#pragma once
// One message of a join application's thread (spelt so; QVGroupApplyComment is the
// application with its whole thread).

#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVUser;

class QVGroupApplyCommnet {
public:
    std::optional<std::string> text;
    std::shared_ptr<QVUser> author;
    std::optional<std::string> create_time;

    static const JsonFields<QVGroupApplyCommnet>& jsonFields();
};

// The answer to a comment on an application; only meta.code is read.
using QVGroupCommentResponse = QVDataResponse<std::shared_ptr<QVGroupApplyCommnet>>;

}  // namespace quelto
