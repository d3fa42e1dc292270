#pragma once
// A feedback as the server stores it (the answer of POST "/setting/feedback/").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVFeedback {
public:
    std::optional<std::int64_t> id;
    std::optional<std::string> content;
    std::optional<std::string> create_time;

    static const JsonFields<QVFeedback>& jsonFields();
};

using QVFeedbackResponse = QVDataResponse<std::shared_ptr<QVFeedback>>;

}  // namespace quelto
