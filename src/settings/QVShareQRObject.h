#pragma once
// The share record the server makes for a thing shown as a QR code: a user, one check-in of an
// activity, or an activity. Only `share_url` is read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVShareQRObject {
public:
    std::optional<std::int64_t> id;
    std::optional<std::string> share_url;
    std::optional<std::string> create_time;

    static const JsonFields<QVShareQRObject>& jsonFields();
};

using QVShareQRObjectResponse = QVDataResponse<std::shared_ptr<QVShareQRObject>>;

}  // namespace quelto
