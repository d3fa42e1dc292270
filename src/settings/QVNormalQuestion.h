#pragma once
// A frequently asked question as the server keeps it (GET "/setting/issue/"), and the answer
// listing them, which fails to read as a whole without its `data` or an entry without `id`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVNormalQuestion {
public:
    std::int64_t id = 0;
    std::optional<std::string> question;
    std::optional<std::string> answer;  // plain text, or a small web page
    std::optional<std::int64_t> index;
    std::optional<std::string> create_time;

    static const JsonFields<QVNormalQuestion>& jsonFields();
};

using QVNormalQuestionList =
    QVCheckedResponse<QVDataResponse<std::vector<std::shared_ptr<QVNormalQuestion>>>, RequiredKeys::Data>;

}  // namespace quelto
