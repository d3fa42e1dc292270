/*
 * Answers the requests for an account's message settings, the FAQ, feedback and the privacy policy
 * out of one data file, read and checked at construction. An account reads a shared set of
 * settings until its first accepted PUT, which stores a full set under its id; from then on that
 * copy answers. Each accepted change or feedback also names its place in the change list, and
 * savedAt hands out the value now at such a place, so the two must agree on the names that saved
 * and restore use. One lock guards what changes, while the data file's contents stay constant and
 * are read without it.
 */
#include "sample-service/SampleSettings.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/UTF16.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

namespace {

using json = nlohmann::json;

// The refusal in takeFeedback spells this number out in its text, so the two change together.
constexpr std::size_t kMaxFeedbackUnits = 1000;

// An unreadable file becomes a discarded value, so it fails the same check as a file of the wrong
// shape. is_object is asked first because value() throws on anything but an object.
json readSettings(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    const json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    const bool complete = data.is_object() && data.value("setting", json()).is_object() &&
                          data.value("questions", json()).is_array() && data.value("policy", json()).is_string();
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a settings data set");
    }
    return data;
}

// "15:0" as the service keeps it, "T15:00:00"; none for any other text.
std::optional<std::string> storedTimeOfDay(const json& wire) {
    int hour = 0;
    int minute = 0;
    int used = 0;
    const std::string text = wire.is_string() ? wire.get<std::string>() : "";
    // %n stores how many characters were read without adding to the count of 2, so comparing it
    // with the length refuses trailing text such as "15:0x". The width of 2 still lets "-5"
    // through as an hour, which the range test catches.
    if (std::sscanf(text.c_str(), "%2d:%2d%n", &hour, &minute, &used) != 2 || used != static_cast<int>(text.size()) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    char stored[16];
    std::snprintf(stored, sizeof stored, "T%02d:%02d:00", hour, minute);
    return std::string(stored);
}

constexpr int kMinutesPerDay = 24 * 60;

// The local time zone's offset from UTC in minutes at that local time of day on 2 January 1970:
// the app reads the service's times of day on 1 January 1970, and a day later no zone's time
// falls before 1970.
long localOffsetMinutes(int localMinutes) {
    // The local minutes are counted as if they were UTC, which is near enough to ask which offset
    // is in force then. 23:00 gives (1440 + 1380) * 60 = 169200 seconds.
    const std::time_t guess = static_cast<std::time_t>(kMinutesPerDay + localMinutes) * 60;
    std::tm local{};
    localtime_r(&guess, &local);
    // tm_gmtoff is in seconds and positive east of UTC, so a zone eight hours ahead gives 28800 /
    // 60 = 480.
    return local.tm_gmtoff / 60;
}

// "@local23:00", a time of day in the local time zone, as the service keeps times of day
// ("T15:00:00" in China); any other value as it is. Throws std::runtime_error for a local
// time that does not read.
json resolveLocalTimeOfDay(const json& value) {
    const std::string text = value.is_string() ? value.get<std::string>() : "";
    if (!text.starts_with("@local")) {
        return value;
    }
    int hour = 0;
    int minute = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "@local%2d:%2d%n", &hour, &minute, &used) != 2 ||
        used != static_cast<int>(text.size()) || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        throw std::runtime_error("sample service: cannot read the time of day " + text);
    }
    const long local = hour * 60L + minute;
    // The remainder of a negative number is negative in C++, hence the added day and the second
    // remainder. In a zone at +480 minutes, 23:00 gives 1380 - 480 = 900, "T15:00:00"; 05:00 gives
    // 300 - 480 = -180, then 1260, "T21:00:00" of the day before.
    const long utc = ((local - localOffsetMinutes(static_cast<int>(local))) % kMinutesPerDay + kMinutesPerDay) %
                     kMinutesPerDay;
    char stored[16];
    std::snprintf(stored, sizeof stored, "T%02ld:%02ld:00", utc / 60, utc % 60);
    return std::string(stored);
}

// Works on its own copy, so the data set keeps the "@local" text. An end the data file leaves out
// stays out.
json resolvedSetting(json setting) {
    for (const char* end : {"no_alert_start", "no_alert_end"}) {
        if (setting.contains(end)) {
            setting[end] = resolveLocalTimeOfDay(setting[end]);
        }
    }
    return setting;
}

}  // namespace

// The second initializer reads data_, so data_ must stay declared before unchanged_ in the class.
// readSettings has made sure that "setting" is there, which the lookup in a constant object relies
// on.
SampleSettings::SampleSettings(const std::filesystem::path& file)
    : data_(readSettings(file)), unchanged_(resolvedSetting(data_["setting"])) {}

// The handlers keep a pointer to this object, so it must outlive the server's handling of
// requests. The policy is the one route not wrapped in signedIn.
void SampleSettings::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    server.Get("/setting/", signedIn([this](const json& user, const auto&, auto& response) {
                   std::lock_guard lock(mutex_);
                   answerData(response, settingOf(sample::idText(user)));
               }));
    server.Put("/setting/", signedIn([this](const json& user, const auto& request, auto& response) {
                   change(sample::idText(user), request, response);
               }));
    server.Get("/setting/issue/",
               signedIn([this](const json&, const auto&, auto& response) { answerData(response, data_["questions"]); }));
    server.Post("/setting/feedback/", signedIn([this](const json&, const auto& request, auto& response) {
                    takeFeedback(request, response);
                }));
    server.Get("/setting/policy/", [this](const auto&, auto& response) { answerData(response, data_["policy"]); });
}

// Takes no lock itself: the callers hold mutex_, which cannot be locked twice by one thread. The
// shared set belongs to no single account, so the asking account's id is written into the copy.
json SampleSettings::settingOf(const std::string& account) const {
    if (const auto found = changed_.find(account); found != changed_.end()) {
        return found->second;
    }
    json setting = unchanged_;
    setting["id"] = account;
    return setting;
}

void SampleSettings::change(const std::string& account, const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    if (!body.is_object()) {
        refuse(response, 400, 400, "not a settings change");
        return;
    }
    json changed;
    {
        std::lock_guard lock(mutex_);
        // The changes are made on a copy and stored only when all of them are good. A body with a
        // valid "out_app" and a "no_alert_start" of "25:0" is refused and leaves the account's
        // settings as they were. Members not named in the two loops are ignored.
        json next = settingOf(account);
        for (const char* flag : {"out_app", "disturb_mode"}) {
            if (body.contains(flag)) {
                if (!body[flag].is_boolean()) {
                    refuse(response, 400, 400, std::string(flag) + " is not a truth value");
                    return;
                }
                next[flag] = body[flag];
            }
        }
        for (const char* end : {"no_alert_start", "no_alert_end"}) {
            if (body.contains(end)) {
                const std::optional<std::string> time = storedTimeOfDay(body[end]);
                if (!time) {
                    refuse(response, 400, 400, std::string(end) + " is not a time of day");
                    return;
                }
                next[end] = *time;
            }
        }
        changed_[account] = next;
        // Named under the lock that covers the store, so savedAt cannot look at the place between
        // the two steps.
        changes_.changed({"changed_settings", account});
        changed = std::move(next);
    }
    answerData(response, changed);
}

void SampleSettings::takeFeedback(const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const json content = body.is_object() ? body.value("content", json()) : json();
    // A missing content or one that is not a string counts as 0 units and so is refused together
    // with an empty one.
    const std::size_t units = content.is_string() ? UTF16::length(content.get<std::string>()) : 0;
    if (units == 0 || units > kMaxFeedbackUnits) {
        refuse(response, 400, 400, "a feedback holds 1 to 1000 characters");
        return;
    }
    std::lock_guard lock(mutex_);
    feedback_.push_back(content.get<std::string>());
    changes_.changed({"feedback"});
    // The id is the length of the list after the addition, so the first feedback gets 1; the lock
    // is still held, so no other feedback can come between.
    answerData(response, {{"id", feedback_.size()}, {"content", content}});
}

json SampleSettings::saved() const {
    std::lock_guard lock(mutex_);
    json saved{{"feedback", feedback_}, {"changed_settings", changed_}};
    // The shared set is written only when a restore brought one, and must then be written again or
    // the next start would fall back to the data file's.
    if (unchangedIsKept_) {
        saved["changed_setting"] = unchanged_;
    }
    return saved;
}

// A place is either the whole feedback list or one account's settings. No value means that the
// account has none stored, which the state file journals as a removal.
std::optional<json> SampleSettings::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "feedback") {
        return feedback_;
    }
    const auto setting = changed_.find(path.at(1));
    return setting == changed_.end() ? std::nullopt : std::optional(setting->second);
}

// Anything but an object, such as the null of a start without a state, leaves the data file's
// settings in force. Entries of the wrong kind are passed over one by one. Feedback is added to
// the list, so a second call would double it.
void SampleSettings::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (saved.contains("changed_setting") && saved["changed_setting"].is_object()) {
        // An older run kept one set for every account.
        unchanged_ = saved["changed_setting"];
        unchangedIsKept_ = true;
    } else if (saved.contains("setting") && saved["setting"].is_object()) {
        // An earlier run kept the settings whether or not they were changed, the data file's
        // window in UTC among them: its switches are taken, the window is the data file's.
        for (const char* flag : {"out_app", "disturb_mode"}) {
            if (saved["setting"].value(flag, json()).is_boolean()) {
                unchanged_[flag] = saved["setting"][flag];
            }
        }
        unchangedIsKept_ = true;
    }
    // Kept in a variable because items() only refers to its object: a temporary would be gone
    // before the loop ran.
    const json changed = saved.value("changed_settings", json::object());
    for (const auto& [account, setting] : changed.items()) {
        if (setting.is_object()) {
            changed_[account] = setting;
        }
    }
    for (const json& content : saved.value("feedback", json::array())) {
        if (content.is_string()) {
            feedback_.push_back(content.get<std::string>());
        }
    }
}

std::vector<std::string> SampleSettings::feedback() const {
    std::lock_guard lock(mutex_);
    return feedback_;
}

}  // namespace quelto
