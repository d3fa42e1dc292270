#pragma once
// The check-in rounds of the sample activities (sample-checkins.json beside the posts) and the
// share URLs of the QR codes, with the routes that answer them for every signed-in account
// (the caller):
//
//   GET /activity/<id>/sign/?page_size=<n>[&page=<p>]   the activity's rounds, newest first,
//                                     paged; "signed" says whether the caller checked in,
//                                     "code" is given to the round's author only
//   POST /activity/<id>/sign/         {"code": 4 digits, "reason"?: title} the author opens a
//                                     round (checked in at once): 403 another's activity,
//                                     2010012 a round is still open, 400 a code of another form
//   PUT /activity/sign/<rid>/         {"status": false} the author closes the round
//   GET /activity/sign/<rid>/record/?page_size=<n>[&page=<p>]   the activity's members with
//                                     whether each checked in to the round; "count" and
//                                     "signed_count" of the whole list
//   POST /activity/sign/<rid>/record/ {"code"} the caller checks in: 1000003 not a member,
//                                     2010009 closed, 2010011 checked in before, 2010010 wrong code
//   GET /share/<id>/shareurl/?object_type=<1|2|3>   the share URL of a user, a round or an
//                                     activity: "<origin>/user.html?id=<user id>",
//                                     "<origin>/checkin.html?id=<activity share id>",
//                                     "<origin>/activity.html?id=<share id>"
//
// Unknown activities and rounds answer HTTP 404 with 404; refusals by the rules above come with
// HTTP 200. Rounds opened, closed and checked into last while the service runs, and across runs
// with its state kept (saved, restore). A round opened is told to the activity's other members
// as an alert of type 11 (the alert handler). Requests arrive on the server's threads: the
// rounds are kept under a lock, taken before the activities' own and never held while a round
// is told.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sample-service/SampleActivities.h"
#include "sample-service/SampleChanges.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleCheckIns {
public:
    // Reads the file; times are taken from `now`. Throws std::runtime_error when the file is not
    // a rounds data set or names an unknown activity or person.
    SampleCheckIns(const std::filesystem::path& file, SamplePosts& posts, SampleActivities& activities,
                   std::chrono::system_clock::time_point now);

    // The service's own address, for the share URLs. Called once, before the first request.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const sample::UserGuard& signedIn);

    // Whether the activity of that id has the round of `roundID`.
    bool hasRound(const std::string& activityID, const std::string& roundID) const;
    // The round of that id as it stands now and as the user of `viewerID` is told it (whether
    // they checked in, the code for its author), as the rounds list answers it; none when there
    // is no such round.
    std::optional<nlohmann::json> round(const std::string& roundID, const std::string& viewerID) const;
    // Told of each round opened, once for every member but its author; before the first request.
    void setAlertHandler(SampleActivities::AlertHandler handler);

    // The rounds as they stand (the data set's with who checked in and whether they are open,
    // and the new ones), and back onto the data set's; see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the rounds changed since the state file last took them, and what is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    using Request = httplib::Request;
    using Response = httplib::Response;

    void rounds(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller) const;
    void open(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller);
    void close(const Request& request, Response& response, const std::string& roundID, const nlohmann::json& caller);
    void records(const Request& request, Response& response, const std::string& roundID,
                 const nlohmann::json& caller) const;
    void checkIn(const Request& request, Response& response, const std::string& roundID, const nlohmann::json& caller);
    void shareURL(const Request& request, Response& response, const std::string& id, const nlohmann::json& caller);

    // The round of that id and its activity's id, or null. Under the lock.
    nlohmann::json* findRound(const std::string& roundID, std::string* activityID = nullptr);
    const nlohmann::json* findRound(const std::string& roundID, std::string* activityID = nullptr) const;
    // The round as the user of `viewerID` is told it. Under the lock.
    nlohmann::json shown(const nlohmann::json& round, const std::string& viewerID) const;
    bool isActivityOf(const std::string& id, const std::string& userID) const;
    // Tells the activity's members but the round's author of the round opened.
    void tellMembers(const std::string& id, const nlohmann::json& round) const;

    SamplePosts& posts_;
    SampleActivities& activities_;
    mutable std::mutex mutex_;
    nlohmann::json rounds_;  // activity id text -> [round], newest first; "signed" holds user ids as text
    long long nextID_ = 0;
    std::string origin_;
    SampleActivities::AlertHandler alertHandler_;
    SampleChanges changes_;
};

}  // namespace quelto
