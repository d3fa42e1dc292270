#pragma once
// The activity alerts (sample-alerts.json beside the posts: the sample user's), the short
// conversations about applications, and the routes that read and answer them for every
// signed-in account (the caller):
//
//   GET /activity/alert/?page_size=<n>[&page=<p>]   the caller's alerts, newest first: the data
//                                     set's (the sample user's), then the applications and
//                                     enrolments (SampleActivities) to the caller's own
//                                     activities and the caller's own applications; page.next
//                                     is absolute
//   PUT /activity/alert/<id>/         the author approves a waiting application (its applicant
//                                     joins); 404 no such application, 403 another's activity,
//                                     400 decided before or not an application
//   GET /activity/check/<id>/reply/   the replies about an application, oldest first, whole
//   POST /activity/check/<id>/reply/  {"comment": <text>} a reply of the caller's about an
//                                     application they see (its author or its applicant)
//
// An alert carries its activity as the post stands when the page is read. The data set's check-in
// alerts name rounds that SampleCheckIns has. A thread of this class's own makes the data file's
// "arriving" applications in turn, the first "first_after_ms" after the start, then one every
// "every_ms" (0: none arrive), each once, with a new 64-bit id: the applicant asks to join the
// sample user's activity. One who applied to it before or is a member asks no more, so a
// restart with the state kept makes none of them again. The author of an activity hears of
// each new application to it (these and the accounts' own) as the service's activity event 210
// (the applicant and the activity), queued and pushed by the chat.
//
// Requests arrive on the server's threads: the replies are kept under a lock, which is never
// held while the posts, the activities or the chat are asked.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "sample-service/SampleArrivals.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleActivities;
class SampleChat;
class SampleCheckIns;

class SampleAlerts {
public:
    // The in-app event of an application to one of the user's activities.
    static constexpr int kApplicationEvent = 210;
    // Replies kept for one application; the oldest go first.
    static constexpr std::size_t kMaxReplies = 200;

    // Reads the file; times are taken from `now`. Throws std::runtime_error when the file is not
    // an alerts data set or names an unknown person, activity or check-in round.
    SampleAlerts(const std::filesystem::path& file, const SamplePosts& posts, SampleActivities& activities,
                 const SampleCheckIns& checkIns, SampleChat& chat, std::chrono::system_clock::time_point now);
    SampleAlerts(const SampleAlerts&) = delete;
    SampleAlerts& operator=(const SampleAlerts&) = delete;

    // The service's own address, for page links. Called once, before the first request; the
    // arrivals start then.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const sample::UserGuard& signedIn);

private:
    void list(const httplib::Request& request, httplib::Response& response, const std::string& viewerID) const;
    void approve(httplib::Response& response, long long id, const std::string& viewerID);
    void replies(httplib::Response& response, long long id, const std::string& viewerID) const;
    void reply(const httplib::Request& request, httplib::Response& response, long long id,
               const nlohmann::json& caller);
    // An alert of the data set as it is sent: its people and its activity as they stand now.
    nlohmann::json resolved(nlohmann::json alert) const;
    nlohmann::json personOf(const nlohmann::json& key) const;
    // Makes the next arrival that is still to come; false once none is.
    bool arrive();
    // Tells the author of an activity of a new application to it.
    void tellAuthor(const nlohmann::json& alert, long long authorID);

    const SamplePosts& posts_;
    SampleActivities& activities_;
    SampleChat& chat_;
    nlohmann::json alerts_;
    nlohmann::json arriving_;

    mutable std::mutex mutex_;
    nlohmann::json replies_ = nlohmann::json::object();  // application id text -> [reply with its author]
    long long nextReplyID_ = 0;
    std::string origin_;
    std::size_t arrived_ = 0;
    SampleArrivals arrivals_;  // last: it stops before the rest goes
};

}  // namespace quelto
