#pragma once
// What the sample service keeps about its activities beyond the posts (sample-activities.json
// beside the posts): who is enrolled in each and the applications waiting for their authors,
// with the routes the activity pages ask for, for every signed-in account (the caller):
//
//   GET /activity/<id>/member/?page_size=<n>[&page=<p>]   the members, in the order they joined,
//                                     paged (page.next absolute)
//   GET /activity/<id>/friendjoined/?page_size=<n>[&page=<p>]   the caller's friends who joined
//                                     (the post's friends_joined as the caller sees it), paged
//                                     likewise
//   POST /activity/<id>/apply/        enrols: 2010006 cancelled, 2010005 enrolment closed,
//                                     2010001 already a member, 2010002 full
//   POST /activity/<id>/quit/         {"comment": <reason>} leaves an activity the caller joined
//                                     that has not started (an approved application goes with
//                                     the membership, and the author is told): 2010003 not a
//                                     member, 2010007 started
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
//                                     groups (either list may be left out, not both); each
//                                     person invited and each member of a group invited that
//                                     the caller is in is told once, never the caller: 2010006
//                                     cancelled, 2010003 neither the author nor a member
//
// The members, counts and applications are shared by every account; an account sees the
// applications to its own activities and its own applications, and the enrolments in its own
// activities as alerts of type 0. A body without a reason answers HTTP 400 with 400, an unknown
// post HTTP 404 with 404; refusals by the rules above come with HTTP 200. Enrolling, quitting
// and cancelling change the post (SamplePosts) too, and last while the service runs (and across
// runs with its state kept). Requests arrive on the server's threads: this state is kept under
// a lock, taken before the posts' own and never held while the new applications are told.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleChanges.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleActivities {
public:
    // The answer's code for an activity whose people limit is reached.
    static constexpr int kActivityFull = 2010002;

    // Told of each new alert for the user of `recipientID`: an application (type 10) as the
    // alert the activity's author sees; an invitation (1), a member who left with a reason (3)
    // and a check-in round opened (11) with the activity's id, and the person, the reason or
    // the round they are about.
    using AlertHandler = std::function<void(const nlohmann::json& alert, long long recipientID)>;

    // Reads the file and takes the people of `posts`; times are taken from `now`. Throws
    // std::runtime_error when the file is not an activities data set or names an unknown
    // person or activity.
    SampleActivities(const std::filesystem::path& file, SamplePosts& posts, std::chrono::system_clock::time_point now);

    // The service's own address: avatars and page links are made absolute with it. Called once,
    // before the first request.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const sample::UserGuard& signedIn);
    // Before the first request.
    void setAlertHandler(AlertHandler handler);
    // A new id for an alert, none of which any other alert or application has.
    long long newAlertID();
    // The members of a chat group (its id as decimal text) that the user of that id is in,
    // whom an invitation of the group reaches; before the first request.
    using GroupMembers = std::function<std::vector<long long>(const std::string& groupID, long long userID)>;
    void setGroupMembers(GroupMembers members);

    // The members and the applications, and back; see SampleStateFile. The posts keep what
    // enrolling, quitting and cancelling changed in them.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the members and applications changed since the state file last took them, and what
    // is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;
    // The members of the activity of that id as they stand now, in the order they joined, each
    // {"create_time", "member": person}; none when there is no such activity.
    std::optional<nlohmann::json> members(const std::string& id) const;
    // The alerts about applications and enrolments the user of `viewerID` sees: the
    // applications to the user's own activities and the user's own, and those who enrolled in
    // the user's activities while the service ran.
    nlohmann::json applicationAlerts(const std::string& viewerID) const;
    // The application of that id as an alert, when the user of `viewerID` sees it; null otherwise.
    nlohmann::json applicationAlert(long long applicationID, const std::string& viewerID) const;
    // The author (of `viewerID`) approves a waiting application to their own activity, which
    // makes the applicant a member: 200, or the refusal's code (404 no such application, 403
    // another's activity, 400 decided before, kActivityFull when its limit is reached).
    int approve(long long applicationID, const std::string& viewerID);
    // A new waiting application of the person of `applicantKey` to `activityID`, told to the
    // handler; false for an unknown person or activity, and for a person who applied to it
    // before or is a member.
    bool addApplication(const std::string& activityID, const std::string& applicantKey, const std::string& comment);
    // A person of the data set by key, media addresses absolute; null when unknown.
    nlohmann::json person(const std::string& key) const;

private:
    using Request = httplib::Request;
    using Response = httplib::Response;

    // The address of another page of the list the request asked for.
    std::string pageLink(const Request& request, int size, int page) const;
    void memberPage(const Request& request, Response& response, const std::string& id,
                    const nlohmann::json& caller) const;
    void friendsJoined(const Request& request, Response& response, const std::string& id,
                       const nlohmann::json& caller) const;
    void enrol(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller);
    void quit(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller);
    void cancel(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller);
    void report(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller);
    void apply(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller);
    void invite(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller);
    void applications(const Request& request, Response& response, const std::string& id,
                      const nlohmann::json& caller) const;

    // The activity's members as they stand now: those kept, else the people its post names
    // with the sample user while the post says joined. Under the lock.
    nlohmann::json currentMembers(const std::string& id) const;
    // The activity's members, kept from now on. Under the lock.
    nlohmann::json& keptMembers(const std::string& id);
    // Lists the sample user among the members of each activity kept as far as the post says
    // the user joined, and no further. Under the lock.
    void matchSampleUser();
    bool isMember(const std::string& id, const std::string& userID) const;
    // Adds the person to the members and the post's count; a join the author is told of
    // carries an alert id. Under the lock.
    void addMember(const std::string& id, const nlohmann::json& person, bool tellAuthor);
    // The applicant's new waiting application, kept; the author's id is set. Under the lock.
    nlohmann::json newApplication(const std::string& id, const nlohmann::json& applicant,
                                  const std::string& comment, long long& authorID);
    // An application as the alert the user of `viewerID` sees, the activity as it stands now.
    nlohmann::json alertOf(const nlohmann::json& application, const std::string& viewerID) const;
    void tell(const nlohmann::json& alert, long long recipientID) const;
    // The people an invitation names: its users and the members of its groups the caller is
    // in, once each, never the caller, at most kSampleMaxInvited of them.
    std::vector<long long> invitedBy(const nlohmann::json& body, long long callerID) const;
    // The caller's withdrawn approved application to the activity, so that one who left may
    // apply again. Under the lock.
    void withdrawApplication(const std::string& id, const std::string& userID);

    SamplePosts& posts_;
    const std::string sampleUserID_;
    mutable std::mutex mutex_;
    nlohmann::json people_;        // key -> person
    nlohmann::json members_;       // activity id text -> [{"member": person, "create_time", "alert"?}]
    nlohmann::json applications_;  // activity id text -> [application]
    nlohmann::json reports_ = nlohmann::json::array();
    long long nextID_ = 0;
    std::string origin_;
    AlertHandler alertHandler_;
    GroupMembers groupMembers_;
    SampleChanges changes_;
};

}  // namespace quelto
