#pragma once
// A newer version of the app, as the version check answers it.

#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVVersion {
public:
    std::string version;                             // as shown, such as "2.3.0"
    std::optional<std::string> version_description;  // JSON key "description": release notes
    std::optional<std::string> update_url;
    std::optional<std::string> plist_path;  // the install link
    std::optional<bool> force_update;
    std::optional<std::string> create_time;

    static const JsonFields<QVVersion>& jsonFields();
};

using QVVersionResponse = QVDataResponse<std::shared_ptr<QVVersion>>;

}  // namespace quelto
