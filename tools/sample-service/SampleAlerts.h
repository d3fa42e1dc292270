#pragma once
// The activity alerts (sample-alerts.json beside the posts: the sample user's), the short
// conversations about applications, and the routes that read and answer them for every
// signed-in account (the caller):
//
//   GET /activity/alert/?page_size=<n>[&page=<p>]   the caller's alerts, newest first: the data
//                                     set's (the sample user's), those kept for the caller,
//                                     and the applications and enrolments (SampleActivities)
//                                     to the caller's own activities and the caller's own
//                                     applications; page.next is absolute
//   PUT /activity/alert/<id>/         the author approves a waiting application (its applicant
//                                     joins); 404 no such application, 403 another's activity,
//                                     400 decided before or not an application, meta.code
//                                     2010002 (HTTP 200) when the activity is full
//   GET /activity/check/<id>/reply/   the replies about an application, oldest first, whole
//   POST /activity/check/<id>/reply/  {"comment": <text>} a reply of the caller's about an
//                                     application they see (its author or its applicant)
//
// An alert carries its activity as the post stands when the page is read, and a round opened
// as the rounds list answers it then (whether the reader checked in, whether it is open). The data set's check-in
// alerts name rounds that SampleCheckIns has. A thread of this class's own makes the data file's
// "arriving" applications in turn, the first "first_after_ms" after the start, then one every
// "every_ms" (0: none arrive), each once, with a new 64-bit id: the applicant asks to join the
// sample user's activity. One who applied to it before or is a member asks no more, so a
// restart with the state kept makes none of them again. The author of an activity hears of
// each new application to it (these and the accounts' own) as the service's activity event 210
// (the applicant and the activity), queued and pushed by the chat, and its thread begins with
// the applicant's message. The alerts the activities and the rounds tell of (an invitation, a
// member who left, a round opened) are kept in their recipient's list and told as events 202
// ("inviter"), 204 ("member") and 212 ("sign"), each with the activity. The replies and the
// alerts kept outlast a restart with the state kept (saved, restore).
//
// Requests arrive on the server's threads: the replies and the alerts kept are under a lock,
// which is never held while the posts, the activities or the chat are asked.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "sample-service/SampleArrivals.h"
#include "sample-service/SampleChanges.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleActivities;
class SampleChat;
class SampleCheckIns;

class SampleAlerts {
public:
    // The in-app events of an enrolment, an invitation, a member who left, an application to one of the
    // user's activities, an application approved, a check-in round opened and a reply in an
    // application's thread.
    static constexpr int kJoinedEvent = 201;
    static constexpr int kInvitationEvent = 202;
    static constexpr int kQuitEvent = 204;
    static constexpr int kApplicationEvent = 210;
    static constexpr int kApprovalEvent = 211;
    static constexpr int kRoundBeganEvent = 212;
    static constexpr int kReplyEvent = 215;
    // Replies kept for one application, and alerts kept for one user; the oldest go first.
    static constexpr std::size_t kMaxReplies = 200;
    static constexpr std::size_t kMaxKeptAlerts = 200;

    // Reads the file; times are taken from `now`. Throws std::runtime_error when the file is not
    // an alerts data set or names an unknown person, activity or check-in round.
    SampleAlerts(const std::filesystem::path& file, const SamplePosts& posts, SampleActivities& activities,
                 SampleCheckIns& checkIns, SampleChat& chat, std::chrono::system_clock::time_point now);
    SampleAlerts(const SampleAlerts&) = delete;
    SampleAlerts& operator=(const SampleAlerts&) = delete;

    // The service's own address, for page links. Called once, before the first request.
    void setOrigin(const std::string& origin);
    // Starts the arrivals, once the state of the activities and of this class is restored.
    void startArrivals();

    void route(httplib::Server& server, const sample::UserGuard& signedIn);

    // The replies written and the alerts kept while the service ran, and how far the arrivals
    // got, and back; see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the replies, alerts and arrivals changed since the state file last took them, and
    // what is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    void list(const httplib::Request& request, httplib::Response& response, const std::string& viewerID) const;
    void approve(httplib::Response& response, long long id, const std::string& viewerID);
    // Tells the application's other party, when an account, of what `actorID` did to it.
    void tellOtherParty(long long applicationID, const std::string& actorID, int event);
    void replies(httplib::Response& response, long long id, const std::string& viewerID) const;
    void reply(const httplib::Request& request, httplib::Response& response, long long id,
               const nlohmann::json& caller);
    // An alert as the user of `viewerID` is sent it: its activity and its check-in round as they
    // stand now, the round as the rounds list tells it to that user.
    nlohmann::json resolved(nlohmann::json alert, const std::string& viewerID) const;
    nlohmann::json personOf(const nlohmann::json& key) const;
    // Makes the next arrival that is still to come; false once none is.
    bool arrive();
    // Keeps a new alert for the user of `recipientID` (an application stays the activities')
    // and tells them of it.
    void told(const nlohmann::json& alert, long long recipientID);
    // Begins a new application's thread with the applicant's message.
    void startThread(const nlohmann::json& application);
    // Adds a reply to a thread, the oldest going past the bound. Under the lock.
    void addReply(nlohmann::json& thread, nlohmann::json reply);
    // A thread's replies written while the service ran (none when there are none). Under the lock.
    std::optional<nlohmann::json> writtenReplies(const nlohmann::json& thread) const;

    const SamplePosts& posts_;
    SampleActivities& activities_;
    const SampleCheckIns& checkIns_;
    SampleChat& chat_;
    nlohmann::json alerts_;
    nlohmann::json arriving_;

    mutable std::mutex mutex_;
    nlohmann::json replies_ = nlohmann::json::object();  // application id text -> [reply with its author]
    nlohmann::json kept_ = nlohmann::json::object();     // user id text -> [alert], newest first
    long long firstNewReplyID_ = 0;
    long long nextReplyID_ = 0;
    std::string origin_;
    std::size_t arrived_ = 0;
    SampleChanges changes_;
    SampleArrivals arrivals_;  // last: it stops before the rest goes
};

}  // namespace quelto
