#pragma once
// What the sample service keeps about its activities beyond the posts (sample-activities.json
// beside the posts): who is enrolled in each and the applications waiting for their authors,
// with the routes the activity pages ask for, for the sample user:
//
//   GET /activity/<id>/member/?page_size=<n>[&page=<p>]   the members, in the order they joined,
//                                     paged (page.next absolute); the sample user is listed while
//                                     the activity says joined
//   GET /activity/<id>/friendjoined/?page_size=<n>[&page=<p>]   the sample user's friends who
//                                     joined (the post's friends_joined), paged likewise
//   POST /activity/<id>/quit/         {"comment": <reason>} leaves an activity the user joined
//                                     that has not started: 2010003 not a member, 2010007 started
//   POST /activity/<id>/cancel/       {"comment": <reason>} the author cancels an activity that
//                                     has not started: 403 another's, 2010006 already cancelled,
//                                     2010007 started
//   POST /publish/<id>/report/        {"comment": <reason>} reports any post
//   POST /activity/<id>/apply/check/  {"comment": <message>} applies to an activity whose author
//                                     approves members: 1000004 applied before, 2010001 a member
//   GET /activity/<id>/apply/check/   the applications to the author's own activity, whole, as
//                                     activity alerts of type 10 (their apply_status: 2 waiting,
//                                     0 approved, 3 not approved)
//   POST /activity/<id>/member/       {"user_ids": [ids], "groups": [ids]} invites friends and
//                                     groups (either list may be left out, not both): 2010006
//                                     cancelled, 2010003 neither the author nor a member
//
// A body without a reason answers HTTP 400 with 400, an unknown post HTTP 404 with 404; refusals
// by the rules above come with HTTP 200. Quitting and cancelling change the post (SamplePosts),
// and last while the service runs (and across runs with its state kept). Requests arrive on the server's threads: this state is kept
// under a lock, taken before the posts' own.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleActivities {
public:
    // Reads the file and takes the people of `posts`; times are taken from `now`. Throws
    // std::runtime_error when the file is not an activities data set or names an unknown
    // person or activity.
    SampleActivities(const std::filesystem::path& file, SamplePosts& posts, std::chrono::system_clock::time_point now);

    // The service's own address: avatars and page links are made absolute with it. Called once,
    // before the first request.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const SamplePosts::Guard& signedIn);

    // The applications waiting, and back; see SampleStateFile. The posts keep what quitting and
    // cancelling changed.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // The members of the activity of that id as they stand now, in the order they joined, each
    // {"create_time", "member": person}; none when there is no such activity.
    std::optional<nlohmann::json> members(const std::string& id) const;
    // The people by key, the sample user's "me" among them.
    const nlohmann::json& people() const { return people_; }
    // The applications the sample user sees as activity alerts: those to the user's own
    // activities and the user's own.
    nlohmann::json applicationAlerts() const;
    // The application of that id as an alert, when the sample user sees it; null otherwise.
    nlohmann::json applicationAlert(long long applicationID) const;
    // The author approves a waiting application to their own activity, which makes the
    // applicant a member: 200, or the refusal's code (404 no such application, 403 another's
    // activity, 400 decided before).
    int approve(long long applicationID);
    // A new waiting application of the person of `applicantKey` to `activityID`, as an alert;
    // null for an unknown person or activity.
    nlohmann::json addApplication(const std::string& activityID, const std::string& applicantKey,
                                  const std::string& comment);
    // A person of the data set by key, media addresses absolute; null when unknown.
    nlohmann::json person(const std::string& key) const;

private:
    void members(const httplib::Request& request, httplib::Response& response, const std::string& id) const;
    void friendsJoined(const httplib::Request& request, httplib::Response& response, const std::string& id) const;
    void quit(const httplib::Request& request, httplib::Response& response, const std::string& id);
    void cancel(const httplib::Request& request, httplib::Response& response, const std::string& id);
    void report(const httplib::Request& request, httplib::Response& response, const std::string& id);
    void apply(const httplib::Request& request, httplib::Response& response, const std::string& id);
    void invite(const httplib::Request& request, httplib::Response& response, const std::string& id);
    void applications(httplib::Response& response, const std::string& id) const;

    // The members of the activity as it stands now. Under the lock.
    nlohmann::json memberList(const std::string& id, const nlohmann::json& activity) const;
    bool isMine(const nlohmann::json& post) const;
    // An application as its alert, the activity as it stands now. Under the lock.
    nlohmann::json alertOf(const nlohmann::json& application) const;

    SamplePosts& posts_;
    mutable std::mutex mutex_;
    nlohmann::json people_;        // key -> person
    nlohmann::json members_;       // activity id text -> [{"user": key, "create_time": time}]
    nlohmann::json applications_;  // activity id text -> [application, its applicant's key in "key"]
    nlohmann::json reports_ = nlohmann::json::array();
    nlohmann::json me_;
    long long nextID_ = 0;
    std::string origin_;
};

}  // namespace quelto
