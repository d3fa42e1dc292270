#pragma once
// The settings of the sample service (sample-settings.json beside the sign-in data set):
//
//   GET  /setting/            the account's message settings, times of day in UTC ("T15:00:00")
//   PUT  /setting/            changes them: "out_app", "disturb_mode", and the window's ends as
//                             the client writes them ("15:0"), kept for that account
//
// The data file may give a window's end as a time of day where the service runs ("@local23:00"),
// the time zone of the app beside it: the service answers it in UTC as that zone reads it.
//   GET  /setting/issue/      the frequently asked questions
//   POST /setting/feedback/   takes a feedback of 1 to 1,000 characters (UTF-16 units)
//   GET  /setting/policy/     the privacy policy, an HTML page in Chinese; no sign-in needed
//
// Each account has its own settings: the data file's until it changes them. Requests arrive on
// the server's threads; the changes and the feedback kept are guarded by a lock.

#include <httplib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sample-service/SampleChanges.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

class SampleSettings {
public:
    // Throws std::runtime_error when the file is not a settings data set.
    explicit SampleSettings(const std::filesystem::path& file);

    void route(httplib::Server& server, const sample::UserGuard& signedIn);

    // The feedback taken so far, oldest first.
    std::vector<std::string> feedback() const;

    // What changed while the service ran, and back (at the start, before the first request);
    // see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the settings and feedback changed since the state file last took them, and what is
    // there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    // The settings of the account of that id, under the lock.
    nlohmann::json settingOf(const std::string& account) const;
    void change(const std::string& account, const httplib::Request& request, httplib::Response& response);
    void takeFeedback(const httplib::Request& request, httplib::Response& response);

    const nlohmann::json data_;
    mutable std::mutex mutex_;
    // What an account that changed nothing reads: the data file's (kept out of the saved state,
    // so its local times follow the machine's zone), or what an older run kept for everyone.
    nlohmann::json unchanged_;
    bool unchangedIsKept_ = false;
    SampleChanges changes_;
    // Each account's settings once it changed them, by account id.
    std::map<std::string, nlohmann::json> changed_;
    std::vector<std::string> feedback_;
};

}  // namespace quelto
