// The user's message settings: background alerts and the no-disturb period.

#include <string>

#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/RestCall.h"
#include "foundation/NSCalendar.h"
#include "people/ContactsRequests.h"
#include "people/QVContactsManager.h"
#include "people/QVNoDisturbPeriod.h"
#include "people/QVUser.h"
#include "settings/QVSetting.h"

namespace quelto {

namespace {

using TimeOfDay = QVNoDisturbPeriod::TimeOfDay;

// The server keeps the period's ends as UTC times of day ("T09:05:00"); the user sees them in
// local time. A text that does not read counts as midnight.
TimeOfDay localTimeOfDay(const std::string& text) {
    const std::optional<Date> date = IOS8601::qvDateFromISO8601(text);
    if (!date) {
        return {};
    }
    // Only the hour and minute are kept. On a device at UTC+8, "T15:00:00" becomes 23:00 and
    // "T00:00:00" becomes 8:00.
    const NSDateComponents parts = NSCalendar::components(*date);
    return {parts.hour, parts.minute};
}

std::string periodText(TimeOfDay start, TimeOfDay end) {
    // Two midnights count as no period and give the default text; two unreadable ends land here
    // too, as each reads as midnight. A single midnight end is kept: 0:00 and 7:00 give
    // "0:00-7:00".
    if (start == TimeOfDay{} && end == TimeOfDay{}) {
        return QVNoDisturbPeriod::kDefaultText;
    }
    return QVNoDisturbPeriod{start, end}.text();
}

// An absent text and an empty one are treated alike, so the caller may dereference the optional
// only after this returned true.
bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// A change's answer gives back only the background-alert switch; nothing is saved.
void sendSettingChange(nlohmann::json change, QVContactsManager::GroupResult handel) {
    RestCall<QVSettingResponse>{
        .request = {.method = HTTPMethod::PUT,
                    .url = NetWorkCore::urlWithPath("/setting/"),
                    .parameters = std::move(change),
                    .postsTokenExpiry = false},
        .onSuccess =
            [](QVSettingResponse& answer) {
                // An answer without data leaves the signed-in user as it was. The edit below
                // carries its own copy of out_app, so it does not depend on how long the answer
                // lives.
                if (answer.data) {
                    QVContactsManager::changeSignedInUser(
                        [outApp = answer.data->out_app](QVUser& user) { user.notification = outApp; },
                        /*saveSignIn=*/false);
                }
            },
        .completion = contacts::reportSuccess(std::move(handel)),
    }
        .send();
}

}  // namespace

void QVContactsManager::requestSettingFromServer(GroupResult result) {
    // The handler is set up with a weak reference and reaches the manager as `self`, so it
    // captures no `this`.
    RestCall<QVSettingResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/setting/")},
        .onSuccess = contacts::withManager(weak_from_this(),
                                           [](QVContactsManager& self, QVSettingResponse& answer) {
                                               if (answer.data) {
                                                   self.saveSetting(*answer.data);
                                               }
                                           }),
        .completion = contacts::reportSuccess(std::move(result)),
    }
        .send();
}

// Starts from the default period with quiet off and replaces both only when the two ends have
// text. At UTC+8, "T15:00:00" and "T00:00:00" are kept as "23:00-8:00"; an absent disturb_mode
// counts as off.
void QVContactsManager::saveSetting(const QVSetting& setting) {
    std::string period = QVNoDisturbPeriod::kDefaultText;
    bool quiet = false;
    // Without a period there is nothing to keep quiet, whatever the switch says.
    if (hasText(setting.no_alert_start) && hasText(setting.no_alert_end)) {
        period = periodText(localTimeOfDay(*setting.no_alert_start),
                            localTimeOfDay(*setting.no_alert_end));
        quiet = setting.disturb_mode.value_or(false);
    }
    // All three fields are set in one edit, so the stored user never pairs a new period with the
    // old switch.
    changeSignedInUser([outApp = setting.out_app, period, quiet](QVUser& user) {
        user.notification = outApp;
        user.noDisturbDateStr = period;
        user.noDisturbState = quiet;
    });
}

void QVContactsManager::changeSignedInUser(std::function<void(QVUser&)> edit, bool saveSignIn) {
    change([edit = std::move(edit), saveSignIn] {
        GlobalData& state = GlobalData::sharedInstance();
        // The edit works on a copy that then replaces the stored user, so code still holding the
        // earlier object does not see it change halfway. Saving comes last because it has to find
        // the edited user in place.
        auto user = std::make_shared<QVUser>(*state.user());
        edit(*user);
        state.setUser(std::move(user));
        if (saveSignIn) {
            state.saveCurrentUserInformation();
        }
    });
}

void QVContactsManager::updateUserSettingDisturbMode(bool disturbMode, const std::string& startTime,
                                                     const std::string& endTime,
                                                     GroupResult handel) {
    // The switch and both ends travel in one request. The times go out exactly as passed in, with
    // no conversion here.
    sendSettingChange(
        {{"disturb_mode", disturbMode}, {"no_alert_start", startTime}, {"no_alert_end", endTime}},
        std::move(handel));
}

void QVContactsManager::updateUserSetting(bool outApp, GroupResult handel) {
    // Only out_app is sent, so this request says nothing about the no-disturb period.
    sendSettingChange({{"out_app", outApp}}, std::move(handel));
}

}  // namespace quelto
