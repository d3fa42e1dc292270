#pragma once
// One upload granted by the server: the id the request gave the file and where to put it.
// An item without an id fails the whole answer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVUploadFile {
public:
    std::int64_t id = 0;
    std::optional<std::string> url;

    static const JsonFields<QVUploadFile>& jsonFields();
};

// The upload-URL answer: the granted uploads in request order.
using QVUploadFileResponse = QVDataResponse<std::vector<std::shared_ptr<QVUploadFile>>>;

}  // namespace quelto
