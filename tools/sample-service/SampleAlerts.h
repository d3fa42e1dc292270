#pragma once
// The sample user's activity alerts (sample-alerts.json beside the posts), the short
// conversations about applications, and the routes that read and answer them:
//
//   GET /activity/alert/?page_size=<n>[&page=<p>]   the alerts, newest first: the data set's,
//                                     then the applications (SampleActivities) to the user's own
//                                     activities and the user's own; page.next is absolute
//   PUT /activity/alert/<id>/         the author approves a waiting application (its applicant
//                                     joins); 404 no such application, 403 another's activity,
//                                     400 decided before or not an application
//   GET /activity/check/<id>/reply/   the replies about an application, oldest first, whole
//   POST /activity/check/<id>/reply/  {"comment": <text>} a reply of the sample user's about an
//                                     application they see (its author or its applicant)
//
// An alert carries its activity as the post stands when the page is read. A thread of this
// class's own makes the data file's "arriving" applications in turn, the first
// "first_after_ms" after the start, then one every "every_ms" (0: none arrive), each with a
// new 64-bit id: the applicant asks to join the user's activity, and the user hears it as the
// service's activity event 210 (the applicant and the activity), queued and pushed by the chat.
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

class SampleAlerts {
public:
    // The in-app event of an application to one of the user's activities.
    static constexpr int kApplicationEvent = 210;
    // Replies kept for one application; the oldest go first.
    static constexpr std::size_t kMaxReplies = 200;

    // Reads the file; times are taken from `now`. Throws std::runtime_error when the file is not
    // an alerts data set or names an unknown person or activity.
    SampleAlerts(const std::filesystem::path& file, const SamplePosts& posts, SampleActivities& activities,
                 SampleChat& chat, std::chrono::system_clock::time_point now);
    SampleAlerts(const SampleAlerts&) = delete;
    SampleAlerts& operator=(const SampleAlerts&) = delete;

    // The service's own address, for page links. Called once, before the first request; the
    // arrivals start then.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const SamplePosts::Guard& signedIn);

private:
    void list(const httplib::Request& request, httplib::Response& response) const;
    void approve(httplib::Response& response, long long id);
    void replies(httplib::Response& response, long long id) const;
    void reply(const httplib::Request& request, httplib::Response& response, long long id);
    // An alert of the data set as it is sent: its people and its activity as they stand now.
    nlohmann::json resolved(nlohmann::json alert) const;
    nlohmann::json personOf(const nlohmann::json& key) const;
    void arrive();

    const SamplePosts& posts_;
    SampleActivities& activities_;
    SampleChat& chat_;
    nlohmann::json alerts_;
    nlohmann::json arriving_;

    mutable std::mutex mutex_;
    nlohmann::json replies_ = nlohmann::json::object();  // application id text -> [reply]
    long long nextReplyID_ = 0;
    std::string origin_;
    std::size_t arrived_ = 0;
    SampleArrivals arrivals_;  // last: it stops before the rest goes
};

}  // namespace quelto
