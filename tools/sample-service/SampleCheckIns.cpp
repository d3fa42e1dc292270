/*
 * Keeps check-in rounds in one JSON object, activity id to list of rounds, and answers the
 * requests that list, open, close and join them. The constructor turns the data file into the form
 * the handlers read; restore then lays saved state over it. Handlers look a round up under the
 * mutex, ask the posts and activities about ownership and membership, and note the place they
 * changed so that savedAt can fetch it later. Opening a round also sends alerts, after the mutex
 * is released. The rounds, the id counter, the origin and the alert handler all share that mutex.
 */
#include "sample-service/SampleCheckIns.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleMedia.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answerData;
using sample::answerPage;
using sample::isDecimalDigit;
using sample::notFound;
using sample::nowText;
using sample::queryNumber;
using sample::refuse;
using sample::resolveTime;
using sample::text;

constexpr int kSampleNoPermission = 1000003;
constexpr int kSampleRoundClosed = 2010009;
constexpr int kSampleWrongCode = 2010010;
constexpr int kSampleCheckedInBefore = 2010011;
constexpr int kSampleRoundStillOpen = 2010012;
constexpr int kSampleRoundPageSize = 16;
constexpr int kSampleMaxRoundPageSize = 50;
constexpr std::size_t kSampleCodeLength = 4;
// Counted in bytes, not characters: 21 characters of three bytes each (63) fit, 22 (66) do not.
constexpr std::size_t kSampleMaxTitleBytes = 64;
constexpr int kSampleUserObject = 1;
constexpr int kSampleRoundObject = 2;
constexpr int kSampleActivityObject = 3;
constexpr int kSampleRoundBeganAlert = 11;

json readCheckInsData(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    // A file that cannot be read becomes a discarded value, which is not an object, so it fails
    // the same check as a file of the wrong shape.
    json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    if (!data.is_object() || !data.value("rounds", json()).is_object()) {
        throw std::runtime_error("sample service: " + file.string() + " is not a rounds data set");
    }
    return data;
}

// Leading zeros count, so "0042" is a code while "42" and "12a4" are not. This is why codes are
// handled as text.
bool isRoundCode(const std::string& code) {
    return code.size() == kSampleCodeLength && std::all_of(code.begin(), code.end(), isDecimalDigit);
}

// Compares text with text: a numeric id in the list would not match. The constructor and the
// handlers therefore store ids as text, and the round must already have its "signed" list.
bool hasSigned(const json& round, const std::string& userID) {
    const json& signedIn = round["signed"];
    return std::find(signedIn.begin(), signedIn.end(), userID) != signedIn.end();
}

}  // namespace

// Brings each round of the file into the form used at run time: person keys become person records
// for the author and id texts for those checked in, and the creation time is resolved against
// `now`. Anything unknown throws, so no half-resolved set of rounds is served.
SampleCheckIns::SampleCheckIns(const std::filesystem::path& file, SamplePosts& posts, SampleActivities& activities,
                               std::chrono::system_clock::time_point now)
    : posts_(posts), activities_(activities) {
    rounds_ = std::move(readCheckInsData(file)["rounds"]);
    for (auto& [activity, list] : rounds_.items()) {
        if (!posts_.hasPost(activity) || !list.is_array()) {
            throw std::runtime_error("sample service: no activity " + activity + " to keep rounds of");
        }
        const auto person = [&](const json& key) {
            const json found = activities_.person(text(key));
            if (found.is_null()) {
                throw std::runtime_error("sample service: an unknown person in a round of " + activity);
            }
            return found;
        };
        for (json& round : list) {
            round["author"] = person(round.value("author", json()));
            json signedIDs = json::array();
            for (const json& key : round.value("signed", json::array())) {
                signedIDs.push_back(sample::idText(person(key)));
            }
            round["signed"] = std::move(signedIDs);
            round["create_time"] = resolveTime(text(round.value("create_time", json())), now);
            // Ends one above the highest id in the file: with rounds 3 and 7, the next round
            // opened gets 8.
            nextID_ = std::max(nextID_, round.value("id", 0LL) + 1);
        }
    }
}

void SampleCheckIns::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(rounds_, origin);
}

void SampleCheckIns::setAlertHandler(SampleActivities::AlertHandler handler) {
    std::lock_guard lock(mutex_);
    alertHandler_ = std::move(handler);
}

// Rounds and counter are copied under one lock, so a saved counter fits the rounds saved with it.
json SampleCheckIns::saved() const {
    std::lock_guard lock(mutex_);
    return {{"rounds", rounds_}, {"next_id", nextID_}};
}

// Takes a place as the handlers record it: either "next_id" alone, or "rounds" followed by an
// activity id. The second form is looked up by activity, so the unit of saving is an activity's
// whole list, not a single round.
std::optional<json> SampleCheckIns::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    return path.at(0) == "next_id" ? std::optional(json(nextID_)) : SampleChanges::memberOf(rounds_, path.at(1));
}

namespace {

// Whether a kept round has what the routes read of one.
bool isWholeRound(const json& round) {
    // Other methods read these members without a default, and on a const value that needs the key
    // to exist. A member newly read that way from a round has to be checked here too.
    return round.is_object() && round.value("id", json()).is_number_integer() &&
           isRoundCode(text(round.value("code", json()))) && round.value("status", json()).is_boolean() &&
           round.value("signed", json()).is_array() && round.value("author", json()).is_object() &&
           round.value("create_time", json()).is_string() && round.contains("reason");
}

}  // namespace

// Merges saved state into the rounds already loaded, so it has to run after the constructor has
// filled them. Saved state of the wrong shape changes nothing, and single entries that do not fit
// are skipped while the rest are still taken.
void SampleCheckIns::restore(const json& saved) {
    const json kept = saved.is_object() ? saved.value("rounds", json()) : json();
    const json next = saved.is_object() ? saved.value("next_id", json()) : json();
    if (!kept.is_object() || !next.is_number_integer()) {
        return;
    }
    std::lock_guard lock(mutex_);
    for (const auto& [activity, list] : kept.items()) {
        if (!posts_.hasPost(activity) || !list.is_array()) {
            continue;
        }
        // The data set's rounds take who checked in and whether they are open; the new ones,
        // newest first as they were kept, come before them.
        json opened = json::array();
        for (const json& round : list) {
            if (!isWholeRound(round)) {
                continue;
            }
            // The search covers all activities, and for a known round just the status and the
            // check-ins are taken over. Its title, code, author and time stay as the data file
            // gave them.
            json* known = findRound(text(round["id"]));
            if (known) {
                (*known)["status"] = round["status"];
                (*known)["signed"] = round["signed"];
            } else {
                // Collected apart and inserted as one block, because inserting one by one at the
                // front would reverse them. Saved rounds 9 and 8 before a loaded 3 give 9, 8, 3.
                opened.push_back(round);
            }
        }
        // Indexing creates a null entry for an activity that had no rounds yet, which has to
        // become an array before the insert.
        json& rounds = rounds_[activity];
        if (!rounds.is_array()) {
            rounds = json::array();
        }
        rounds.insert(rounds.begin(), opened.begin(), opened.end());
    }
    // The counter does not go back: with 8 from the data file and 6 saved it stays 8, so an id
    // already in use is not given out again.
    nextID_ = std::max(nextID_, next.get<long long>());
}

bool SampleCheckIns::hasRound(const std::string& activityID, const std::string& roundID) const {
    std::lock_guard lock(mutex_);
    std::string activity;
    return findRound(roundID, &activity) && activity == activityID;
}

// Returns a copy built under the lock, so the caller can use it while other requests change the
// round.
std::optional<json> SampleCheckIns::round(const std::string& roundID, const std::string& viewerID) const {
    std::lock_guard lock(mutex_);
    const json* round = findRound(roundID);
    return round ? std::optional(shown(*round, viewerID)) : std::nullopt;
}

void SampleCheckIns::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    // The lambda captures by reference and is used just while the routes are being registered.
    // Each handler receives the digits captured from the path as its id.
    const auto step = [&](auto handler) { return sample::aboutPath(signedIn, this, handler); };
    server.Get(R"(/activity/(\d+)/sign/)", step(&SampleCheckIns::rounds));
    server.Post(R"(/activity/(\d+)/sign/)", step(&SampleCheckIns::open));
    server.Put(R"(/activity/sign/(\d+)/)", step(&SampleCheckIns::close));
    server.Get(R"(/activity/sign/(\d+)/record/)", step(&SampleCheckIns::records));
    server.Post(R"(/activity/sign/(\d+)/record/)", step(&SampleCheckIns::checkIn));
    server.Get(R"(/share/(\d+)/shareurl/)", step(&SampleCheckIns::shareURL));
}

json* SampleCheckIns::findRound(const std::string& roundID, std::string* activityID) {
    // Casting const away is sound here because this overload runs on a non-const object; the
    // search itself is written once, in the const overload.
    return const_cast<json*>(std::as_const(*this).findRound(roundID, activityID));
}

// Walks the rounds of each activity until the id matches. The activity id is written on a match
// alone, so callers must test the pointer first. The pointer leads into the stored list and holds
// just as long as the lock is kept and the list is not changed.
const json* SampleCheckIns::findRound(const std::string& roundID, std::string* activityID) const {
    for (const auto& [activity, list] : rounds_.items()) {
        for (const json& round : list) {
            if (text(round["id"]) == roundID) {
                if (activityID) {
                    *activityID = activity;
                }
                return &round;
            }
        }
    }
    return nullptr;
}

// The code goes to the round's author alone.
json SampleCheckIns::shown(const json& round, const std::string& viewerID) const {
    // The stored "signed" list becomes a plain yes or no about the viewer, so the ids of others
    // who checked in are not given out.
    json told{{"id", round["id"]},
              {"status", round["status"]},
              {"signed", hasSigned(round, viewerID)},
              {"reason", round["reason"]},
              {"create_time", round["create_time"]},
              {"author", round["author"]}};
    if (sample::idText(round["author"]) == viewerID) {
        told["code"] = round["code"];
    }
    return told;
}

bool SampleCheckIns::isActivityOf(const std::string& id, const std::string& userID) const {
    const std::optional<json> activity = posts_.post(id, userID);
    return activity && sample::idText(activity->value("author", json())) == userID;
}

void SampleCheckIns::rounds(const Request& request, Response& response, const std::string& id,
                            const json& caller) const {
    const int size = queryNumber(request, "page_size", kSampleRoundPageSize, 1, kSampleMaxRoundPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    if (!activities_.members(id)) {
        notFound(response);
        return;
    }
    std::lock_guard lock(mutex_);
    json told = json::array();
    // An activity that has members but no entry here gives an empty page, not a 404; the 404 was
    // decided above by the activity itself.
    for (const json& round : rounds_.value(id, json::array())) {
        told.push_back(shown(round, sample::idText(caller)));
    }
    answerPage(response, told, size, page, [&](int next) {
        return origin_ + "/activity/" + id + "/sign/?page_size=" + std::to_string(size) + "&page=" + std::to_string(next);
    });
}

// Checks run from the request inward: body (400), activity (404), organiser (403), then the round
// still open. The lock is taken for the last check and kept through the insert, so two requests at
// once cannot both open a round.
void SampleCheckIns::open(const Request& request, Response& response, const std::string& id, const json& caller) {
    const json body = parseJsonText(request.body);
    const std::string code = body.is_object() ? text(body.value("code", json())) : "";
    // A missing title becomes an empty string and is accepted, while a body that is not an object
    // leaves null and is refused below.
    const json reason = body.is_object() ? body.value("reason", json("")) : json();
    if (!isRoundCode(code) || !reason.is_string() || reason.get<std::string>().size() > kSampleMaxTitleBytes) {
        refuse(response, 400, 400, "a round needs a code of four digits and a short title");
        return;
    }
    if (!activities_.members(id)) {
        notFound(response);
        return;
    }
    const std::string userID = sample::idText(caller);
    if (!isActivityOf(id, userID)) {
        refuse(response, 403, 403, "only the organiser opens a round");
        return;
    }
    // A unique_lock, because it must be released by hand before the members are told.
    std::unique_lock lock(mutex_);
    json& list = rounds_[id];
    if (!list.is_array()) {
        list = json::array();
    }
    if (std::any_of(list.begin(), list.end(), [](const json& round) { return round.value("status", false); })) {
        refuse(response, 200, kSampleRoundStillOpen, "a round is still open");
        return;
    }
    // The opener's id is put in "signed" from the start, so the author counts as checked in
    // without sending the code.
    json round{{"id", nextID_++},         {"reason", reason},
               {"code", code},            {"status", true},
               {"create_time", nowText()}, {"author", sample::personOf(caller)},
               {"signed", json::array({userID})}};
    // Inserted at the front to keep the list newest first, the order in which it is paged and
    // saved.
    list.insert(list.begin(), round);
    // Opening a round changes two saved places, the activity's list and the counter. Without the
    // second, a later run could take up an old counter.
    changes_.changed({"rounds", id});
    changes_.changed({"next_id"});
    answerData(response, shown(round, userID));
    // tellMembers locks the same mutex, which is not recursive, so calling it with the lock held
    // would deadlock. The local `round` is a copy, so it can be read after the unlock even if the
    // stored one changes.
    lock.unlock();
    tellMembers(id, round);
}

void SampleCheckIns::tellMembers(const std::string& id, const json& round) const {
    SampleActivities::AlertHandler handler;
    {
        std::lock_guard lock(mutex_);
        // The handler is copied under the lock and called outside it, so a handler that asks this
        // object about a round does not block on the mutex.
        handler = alertHandler_;
    }
    const std::optional<json> members = activities_.members(id);
    if (!handler || !members) {
        return;
    }
    // Built field by field and not from the whole round, which would carry the code and the list
    // of check-ins to the members.
    const json alert{{"type", kSampleRoundBeganAlert},
                     {"activity", std::stoll(id)},
                     {"sign", {{"id", round["id"]},
                               {"status", round["status"]},
                               {"reason", round["reason"]},
                               {"create_time", round["create_time"]}}},
                     {"create_time", round["create_time"]}};
    const std::string authorID = sample::idText(round["author"]);
    for (const json& member : *members) {
        const json& person = member["member"];
        if (sample::idText(person) != authorID) {
            handler(alert, person.value("id", 0LL));
        }
    }
}

void SampleCheckIns::close(const Request& request, Response& response, const std::string& roundID,
                           const json& caller) {
    const json body = parseJsonText(request.body);
    // A body without "status" reads as null, which differs from false, so it is refused along with
    // true. A closed round cannot be reopened through this route.
    if (!body.is_object() || body.value("status", json()) != json(false)) {
        refuse(response, 400, 400, "a round is only ever closed");
        return;
    }
    std::lock_guard lock(mutex_);
    std::string activity;
    // The lock stays held while the organiser is looked up, which follows the order of locks set
    // in the header and keeps the pointer valid. Closing a round that is already closed succeeds
    // again.
    json* round = findRound(roundID, &activity);
    if (!round) {
        notFound(response);
    } else if (!isActivityOf(activity, sample::idText(caller))) {
        refuse(response, 403, 403, "only the organiser closes a round");
    } else {
        (*round)["status"] = false;
        changes_.changed({"rounds", activity});
        answerData(response, shown(*round, sample::idText(caller)));
    }
}

void SampleCheckIns::records(const Request& request, Response& response, const std::string& roundID,
                             const json&) const {
    const int size = queryNumber(request, "page_size", kSampleRoundPageSize, 1, kSampleMaxRoundPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    std::lock_guard lock(mutex_);
    std::string activity;
    const json* round = findRound(roundID, &activity);
    // One empty result stands for both an unknown round and an activity without a member list, so
    // the test below covers the two and `round` is not null after it.
    const std::optional<json> members = round ? activities_.members(activity) : std::nullopt;
    if (!members) {
        notFound(response);
        return;
    }
    json listed = json::array();
    long long checkedIn = 0;
    for (const json& member : *members) {
        const bool in = hasSigned(*round, sample::idText(member["member"]));
        // Counted over all members before paging. With 20 members and a page size of 16, page 2
        // lists 4 of them, but the count still covers the 20. An id in "signed" that is no longer
        // a member is not counted.
        checkedIn += in ? 1 : 0;
        listed.push_back({{"id", member["id"]}, {"status", in}, {"create_time", member["create_time"]},
                          {"user", member["member"]}});
    }
    answerPage(
        response, listed, size, page,
        [&](int next) {
            return origin_ + "/activity/sign/" + roundID + "/record/?page_size=" + std::to_string(size) +
                   "&page=" + std::to_string(next);
        },
        json{{"signed_count", checkedIn}});
}

// The order of the tests decides which refusal a caller gets: someone who already checked in hears
// that even with a wrong code, and a closed round is reported before the code is looked at. Tests
// and append share one lock, so two requests at once cannot add the same user twice.
void SampleCheckIns::checkIn(const Request& request, Response& response, const std::string& roundID,
                             const json& caller) {
    const json body = parseJsonText(request.body);
    const std::string code = body.is_object() ? text(body.value("code", json())) : "";
    const std::string userID = sample::idText(caller);
    std::lock_guard lock(mutex_);
    std::string activity;
    json* round = findRound(roundID, &activity);
    // The post is fetched as this user sees it, since its "joined" flag, read below, tells whether
    // this caller is a member.
    const std::optional<json> post = round ? posts_.post(activity, userID) : std::nullopt;
    if (!round || !post) {
        notFound(response);
    } else if (!post->value("joined", false)) {
        refuse(response, 200, kSampleNoPermission, "not a member of the activity");
    } else if (!round->value("status", false)) {
        refuse(response, 200, kSampleRoundClosed, "the round is closed");
    } else if (hasSigned(*round, userID)) {
        refuse(response, 200, kSampleCheckedInBefore, "checked in before");
    } else if (code != text((*round)["code"])) {
        refuse(response, 200, kSampleWrongCode, "the code is wrong");
    } else {
        (*round)["signed"].push_back(userID);
        changes_.changed({"rounds", activity});
        answerData(response, "ok");
    }
}

void SampleCheckIns::shareURL(const Request& request, Response& response, const std::string& id, const json&) {
    // Any number of 18 digits fits a signed 64-bit integer, whose largest value has 19 digits, so
    // the std::stoll below cannot overflow.
    constexpr std::size_t kSampleMaxIDDigits = 18;
    if (id.size() > kSampleMaxIDDigits) {
        notFound(response);
        return;
    }
    // The default 0 matches none of the three kinds, so a request without the type ends in the 404
    // below, as does an unknown type.
    const int type = queryNumber(request, "object_type", 0, 0, 9);
    std::string page;
    std::string shareID;
    if (type == kSampleUserObject) {
        page = "/user.html?id=";
        shareID = id;
    } else if (type == kSampleActivityObject && activities_.members(id)) {
        page = "/activity.html?id=";
        // A missing share id becomes an empty string, which the common test below turns into a
        // 404.
        shareID = posts_.shareIDOf(id).value_or("");
    } else if (type == kSampleRoundObject) {
        std::string activity;
        // This lock ends with the branch; the mutex is taken again below to read the origin, and
        // holding both would deadlock.
        std::lock_guard lock(mutex_);
        if (findRound(id, &activity)) {
            page = "/checkin.html?id=";
            shareID = posts_.shareIDOf(activity).value_or("");
        }
    }
    if (shareID.empty()) {
        notFound(response);
        return;
    }
    std::lock_guard lock(mutex_);
    // The "id" answered is the one asked for, while the URL may carry another: a round's link
    // holds the share id of its activity.
    answerData(response, json{{"id", std::stoll(id)}, {"share_url", origin_ + page + shareID}, {"create_time", nowText()}});
}

}  // namespace quelto
