#pragma once
// The user's message settings as the server keeps them: alerts while the app is in the
// background, and the no-disturb switch with its period as UTC times of day ("T23:00:00").

#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVDataResponse.h"

namespace quelto {

class QVSetting {
public:
    std::optional<std::string> id;
    std::optional<bool> out_app;       // alert while the app is in the background
    std::optional<bool> disturb_mode;  // the no-disturb period is on
    std::optional<std::string> no_alert_start;
    std::optional<std::string> no_alert_end;

    static const JsonFields<QVSetting>& jsonFields();
};

using QVSettingResponse = QVDataResponse<std::shared_ptr<QVSetting>>;

}  // namespace quelto
