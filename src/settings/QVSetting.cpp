/*
 * Maps the settings keys to members through one static table, built on first use. All five are
 * optional, so a reader must tell an unset switch from one that is false.
 */
#include "settings/QVSetting.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVSetting>& QVSetting::jsonFields() {
    static const auto fields = JsonFields<QVSetting>()
                                   .optional("id", &QVSetting::id)
                                   .optional("out_app", &QVSetting::out_app)
                                   .optional("disturb_mode", &QVSetting::disturb_mode)
                                   .optional("no_alert_start", &QVSetting::no_alert_start)
                                   .optional("no_alert_end", &QVSetting::no_alert_end);
    return fields;
}

}  // namespace quelto
