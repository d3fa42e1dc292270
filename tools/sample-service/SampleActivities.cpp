/*
 * Serves the activity routes of the sample service, such as listing members, enrolling, quitting,
 * applying and inviting, with the alerts that follow from them. The posts and the users' marks on
 * them live in the shared SamplePosts; member lists, applications and the id counter live here
 * under mutex_. A route that changes both does so in one hold of that lock: it checks and changes
 * the post inside a changePost callback, then brings its own lists in line. changes_ is told which
 * entries this touched, under the paths that savedAt reads. Alerts go out through tell after the
 * lock is released.
 */
#include "sample-service/SampleActivities.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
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
using sample::answerList;
using sample::answerPage;
using sample::idText;
using sample::notFound;
using sample::nowText;
using sample::queryNumber;
using sample::refuse;
using sample::resolveTime;
using sample::text;

constexpr int kSampleAppliedBefore = 1000004;
constexpr int kSampleAlreadyMember = 2010001;
constexpr int kSampleActivityFull = SampleActivities::kActivityFull;
constexpr int kSampleNotMember = 2010003;
constexpr int kSampleEnrolmentClosed = 2010005;
constexpr int kSampleAlreadyCancelled = 2010006;
constexpr int kSampleAlreadyStarted = 2010007;
constexpr int kSampleMemberPageSize = 16;
constexpr int kSampleMaxMemberPageSize = 50;
constexpr int kSampleActivityKind = 4;
constexpr int kSampleClosedStatus = 1;
constexpr int kSampleCancelledStatus = 3;
constexpr int kSampleEndedStatus = 4;
constexpr int kSampleStartedStatus = 2;
// Counted in bytes of UTF-8, not in characters: 1333 characters of three bytes still fit, 1334 do
// not.
constexpr std::size_t kSampleMaxReasonBytes = 4000;
constexpr int kSampleJoinedAlert = 0;
// Invitations told of one request; a longer list tells the first ones.
constexpr std::size_t kSampleMaxInvited = 200;
constexpr int kSampleInvitationAlert = 1;
constexpr int kSampleQuitAlert = 3;
constexpr int kSampleApplicationAlert = 10;
constexpr int kSampleWaiting = 2;
constexpr int kSampleApproved = 0;

// A file that cannot be read becomes a discarded value, which is no object, so it ends in the same
// error as wrong contents. is_object must be asked first, because json's value() throws on other
// types.
json readActivitiesData(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    const bool complete = data.is_object() && data.value("people", json()).is_object() &&
                          data.value("members", json()).is_object() &&
                          data.value("applications", json()).is_object();
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not an activities data set");
    }
    return data;
}

// The reason a body gives, when it gives one that is not too long.
std::optional<std::string> sampleReasonOf(const httplib::Request& request) {
    const json body = parseJsonText(request.body);
    const json reason = body.is_object() ? body.value("comment", json()) : json();
    if (!reason.is_string() || reason.get<std::string>().empty() || reason.get<std::string>().size() > kSampleMaxReasonBytes) {
        return std::nullopt;
    }
    return reason.get<std::string>();
}

// An absent or non-integer entry counts as 0, which for max_count means no limit. `post` must be
// an object, since json's value() throws on other types.
long long sampleNumberOf(const json& post, const char* key) {
    const json& value = post.value(key, json());
    return value.is_number_integer() ? value.get<long long>() : 0;
}

// Compares the times as text, which gives their order in time as long as the post keeps them in
// nowText's form. A post without the key is not past it, and a time equal to now does not count as
// past.
bool sampleIsPast(const json& post, const char* key) {
    return post.contains(key) && text(post[key]) < nowText();
}

// The status alone can say that it started, whatever the time. Unlike in sampleIsPast, a time
// equal to now counts here.
bool sampleHasStarted(const json& post) {
    return sampleNumberOf(post, "status") == kSampleStartedStatus || text(post.value("start_time", json())) <= nowText();
}

bool isSampleActivity(const json& post) { return sampleNumberOf(post, "type") == kSampleActivityKind; }

bool isByUser(const json& post, const std::string& userID) { return idText(post.value("author", json())) == userID; }

// Whether a member entry is the user's.
bool isOf(const json& entry, const std::string& userID) { return idText(entry.value("member", json())) == userID; }

// The entries of `list` that `drop` does not pick.
json sampleWithout(const json& list, const std::function<bool(const json&)>& drop) {
    json kept = json::array();
    for (const json& entry : list.is_array() ? list : json::array()) {
        if (!drop(entry)) {
            kept.push_back(entry);
        }
    }
    return kept;
}

// The application of that id among the lists of every activity, or null.
template <class Json>
Json* sampleApplicationIn(Json& applications, long long applicationID) {
    // The pointer leads into `applications` itself: approve writes through it. It holds as long as
    // the lists are not changed, so the lock must be kept while it is used.
    for (auto& [activity, entries] : applications.items()) {
        for (auto& application : entries) {
            if (sampleNumberOf(application, "id") == applicationID) {
                return &application;
            }
        }
    }
    return nullptr;
}

// Whether the person of `userID` applied to the activity before.
bool sampleHasApplied(const json& applications, const std::string& activityID, const std::string& userID) {
    const json none = json::array();
    // The key is looked for first because [] on a const json must not be given a missing one.
    // Answered applications count too, not just waiting ones.
    const json& entries = applications.contains(activityID) ? applications[activityID] : none;
    return std::any_of(entries.begin(), entries.end(),
                       [&](const json& application) { return idText(application["applicant"]) == userID; });
}

}  // namespace

// Loads the data file in steps that build on each other: people first, because members and
// applications name them by key; then the lists, whose entries get the person in place of the key;
// at the end the sample user's own membership. `posts` is kept by reference and must outlive this
// object. Throws std::runtime_error for a list of an unknown post or an entry naming an unknown
// person.
SampleActivities::SampleActivities(const std::filesystem::path& file, SamplePosts& posts,
                                   std::chrono::system_clock::time_point now)
    : posts_(posts), sampleUserID_(posts.sampleUserID()) {
    json data = readActivitiesData(file);
    people_ = posts_.users();
    // The file's people are added to the posts' users and replace those with the same key.
    for (const auto& [key, person] : data["people"].items()) {
        people_[key] = person;
    }
    posts_.addMedia(data["people"]);
    const auto personOf = [&](const std::string& activity, const json& key) {
        if (!people_.contains(text(key))) {
            throw std::runtime_error("sample service: an unknown person in activity " + activity);
        }
        return people_[text(key)];
    };
    const auto listsOf = [&](const char* name) {
        json lists = std::move(data[name]);
        for (auto& [activity, entries] : lists.items()) {
            if (!posts_.hasPost(activity) || !entries.is_array()) {
                throw std::runtime_error("sample service: no activity " + activity + " to list people of");
            }
            for (json& entry : entries) {
                entry["create_time"] = resolveTime(text(entry.value("create_time", json())), now);
            }
        }
        return lists;
    };
    members_ = listsOf("members");
    for (auto& [activity, entries] : members_.items()) {
        for (json& entry : entries) {
            // Just the person and the time are kept, so entries from the file have no "alert" and
            // applicationAlerts does not list them.
            entry = json{{"member", personOf(activity, entry.value("user", json()))},
                         {"create_time", entry["create_time"]}};
        }
    }
    applications_ = listsOf("applications");
    for (auto& [activity, entries] : applications_.items()) {
        for (json& entry : entries) {
            entry["applicant"] = personOf(activity, entry.value("applicant", json()));
            entry["activity"] = std::stoll(activity);
            // The counter must end above the ids in the file: with applications 7 and 12 it
            // becomes at least 13.
            nextID_ = std::max(nextID_, sampleNumberOf(entry, "id") + 1);
        }
    }
    matchSampleUser();
}

// The member lists and applications hold copies of the people, so changing people_ alone would
// leave them as they were. pageLink puts the same origin before its links.
void SampleActivities::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(people_, origin);
    SampleMedia::makeAbsolute(members_, origin);
    SampleMedia::makeAbsolute(applications_, origin);
}

void SampleActivities::setAlertHandler(AlertHandler handler) {
    std::lock_guard lock(mutex_);
    alertHandler_ = std::move(handler);
}

void SampleActivities::setGroupMembers(GroupMembers members) {
    std::lock_guard lock(mutex_);
    groupMembers_ = std::move(members);
}

// Draws from the counter that also numbers new applications and enrolment alerts, so that their
// ids do not collide.
long long SampleActivities::newAlertID() {
    std::lock_guard lock(mutex_);
    changes_.changed({"next_id"});
    return nextID_++;
}

// The copies are taken in one hold of the lock, so the lists and the counter belong together.
// People and reports are not part of the saved state.
json SampleActivities::saved() const {
    std::lock_guard lock(mutex_);
    return {{"applications", applications_}, {"members", members_}, {"next_id", nextID_}};
}

// Takes a path as changes_ was given it: ["next_id"] for the counter, ["members", "42"] or
// ["applications", "42"] for one activity's list.
std::optional<json> SampleActivities::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "next_id") {
        return nextID_;
    }
    return SampleChanges::memberOf(path.at(0) == "members" ? members_ : applications_, path.at(1));
}

// Lays a saved state over what the constructor loaded. Without an object of applications and a
// whole-number next_id nothing is changed; members may be absent, but not of another type. A saved
// list replaces the loaded one of its activity, and activities it does not name keep theirs. The
// sample user's membership is read from the posts at the end, so the posts must have their own
// state by then.
void SampleActivities::restore(const json& saved) {
    const json waiting = saved.is_object() ? saved.value("applications", json()) : json();
    const json members = saved.is_object() ? saved.value("members", json::object()) : json();
    const json next = saved.is_object() ? saved.value("next_id", json()) : json();
    if (!waiting.is_object() || !members.is_object() || !next.is_number_integer()) {
        return;
    }
    const auto isPerson = [](const json& entry, const char* key) {
        return entry.is_object() && entry.value(key, json()).is_object() && !idText(entry[key]).empty();
    };
    std::lock_guard lock(mutex_);
    for (const auto& [activity, entries] : waiting.items()) {
        if (!posts_.hasPost(activity) || !entries.is_array()) {
            continue;
        }
        // Applications saved before they carried their state are left out.
        json kept = json::array();
        for (const json& entry : entries) {
            if (isPerson(entry, "applicant") && entry.value("apply_status", json()).is_number_integer()) {
                kept.push_back(entry);
            }
        }
        applications_[activity] = std::move(kept);
    }
    for (const auto& [activity, entries] : members.items()) {
        if (posts_.hasPost(activity) && entries.is_array()) {
            members_[activity] = sampleWithout(entries, [&](const json& entry) { return !isPerson(entry, "member"); });
        }
    }
    // The counter does not go back: with 20 loaded and 15 saved it stays at 20, so ids of the
    // loaded data are not given out again.
    nextID_ = std::max(nextID_, next.get<long long>());
    // A state kept before the members were kept has the sample user's enrolments in the posts.
    matchSampleUser();
}

void SampleActivities::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    // The patterns let digits alone stand as an id, which handlers later give to std::stoll.
    // httplib matches the whole path, so `apply/` does not take requests for `apply/check/`,
    // whatever the order here.
    const auto aboutPost = [&](auto step) { return sample::aboutPath(signedIn, this, step); };
    server.Get(R"(/activity/(\d+)/member/)", aboutPost(&SampleActivities::memberPage));
    server.Get(R"(/activity/(\d+)/friendjoined/)", aboutPost(&SampleActivities::friendsJoined));
    server.Post(R"(/activity/(\d+)/apply/)", aboutPost(&SampleActivities::enrol));
    server.Post(R"(/activity/(\d+)/quit/)", aboutPost(&SampleActivities::quit));
    server.Post(R"(/activity/(\d+)/cancel/)", aboutPost(&SampleActivities::cancel));
    server.Post(R"(/publish/(\d+)/report/)", aboutPost(&SampleActivities::report));
    server.Post(R"(/activity/(\d+)/apply/check/)", aboutPost(&SampleActivities::apply));
    server.Post(R"(/activity/(\d+)/member/)", aboutPost(&SampleActivities::invite));
    server.Get(R"(/activity/(\d+)/apply/check/)", aboutPost(&SampleActivities::applications));
}

// --- Members, under the lock ---

json SampleActivities::currentMembers(const std::string& id) const {
    // Must be called under the lock. A kept list wins. Without one, the list is derived from the
    // post and not stored, so it follows later changes of the post until the first change made
    // here turns it into a kept one.
    if (members_.contains(id)) {
        return members_[id];
    }
    json entries = json::array();
    const std::optional<json> activity = posts_.post(id, sampleUserID_);
    if (!activity) {
        return entries;
    }
    for (const json& person : activity->value("users_joined", json::array())) {
        entries.push_back({{"member", person}, {"create_time", activity->value("create_time", json())}});
    }
    // The post's joined mark decides whether the sample user is in, not users_joined. Removing
    // first and then adding by the mark avoids a double entry: [A, me] gives [A, me] with the mark
    // set and [A] without it.
    entries = sampleWithout(entries, [&](const json& entry) { return isOf(entry, sampleUserID_); });
    if (activity->value("joined", false)) {
        entries.push_back({{"member", people_["me"]}, {"create_time", activity->value("create_time", json())}});
    }
    return entries;
}

json& SampleActivities::keptMembers(const std::string& id) {
    if (!members_.contains(id)) {
        // C++17 evaluates the right side first, so currentMembers still finds no kept list and
        // derives one. Had [] run first, it would return the null just added.
        members_[id] = currentMembers(id);
    }
    return members_[id];
}

// Adds or removes the sample user in the kept lists as the posts' joined marks say. Derived lists
// need no such step, because currentMembers reads the mark itself.
void SampleActivities::matchSampleUser() {
    for (auto& [id, entries] : members_.items()) {
        const std::optional<json> activity = posts_.post(id, sampleUserID_);
        const bool joined = activity && activity->value("joined", false);
        if (joined && !isMember(id, sampleUserID_)) {
            entries.push_back({{"member", people_["me"]}, {"create_time", activity->value("create_time", json())}});
        } else if (!joined) {
            entries = sampleWithout(entries, [&](const json& entry) { return isOf(entry, sampleUserID_); });
        }
    }
}

bool SampleActivities::isMember(const std::string& id, const std::string& userID) const {
    const json entries = currentMembers(id);
    return std::any_of(entries.begin(), entries.end(), [&](const json& entry) { return isOf(entry, userID); });
}

// Must be called under the lock. With `tellAuthor` the entry gets an alert id of its own, and the
// presence of that id is what makes applicationAlerts show the enrolment to the author.
void SampleActivities::addMember(const std::string& id, const json& person, bool tellAuthor) {
    json& entries = keptMembers(id);
    json entry{{"member", person}, {"create_time", nowText()}};
    if (tellAuthor) {
        entry["alert"] = nextID_++;
        changes_.changed({"next_id"});
    }
    entries.push_back(std::move(entry));
    changes_.changed({"members", id});
}

std::optional<json> SampleActivities::members(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const std::optional<json> activity = posts_.post(id, sampleUserID_);
    if (!activity || !isSampleActivity(*activity)) {
        return std::nullopt;
    }
    json listed = json::array();
    for (const json& entry : currentMembers(id)) {
        // The id is made from the activity and the place in the list, counted from 1: the third
        // member of activity 42 gets 42 * 100 + 3 = 4203.
        const long long place = static_cast<long long>(listed.size()) + 1;
        listed.push_back({{"id", std::stoll(id) * 100 + place},
                          {"status", 1},
                          {"activity", std::stoll(id)},
                          {"create_time", entry["create_time"]},
                          {"update_time", entry["create_time"]},
                          {"member", entry["member"]}});
    }
    return listed;
}

// --- Routes ---

std::string SampleActivities::pageLink(const Request& request, int size, int page) const {
    // Takes the lock for origin_, so callers must not hold it. For the second page of 16 the link
    // ends in `?page_size=16&page=2`.
    std::lock_guard lock(mutex_);
    return origin_ + request.path + "?page_size=" + std::to_string(size) + "&page=" + std::to_string(page);
}

void SampleActivities::memberPage(const Request& request, Response& response, const std::string& id,
                                  const json&) const {
    const int size = queryNumber(request, "page_size", kSampleMemberPageSize, 1, kSampleMaxMemberPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    const std::optional<json> listed = members(id);
    if (!listed) {
        notFound(response);
        return;
    }
    answerPage(response, *listed, size, page, [&](int next) { return pageLink(request, size, next); });
}

// The friends the activity's post names for the caller, paged like its members.
void SampleActivities::friendsJoined(const Request& request, Response& response, const std::string& id,
                                     const json& caller) const {
    const int size = queryNumber(request, "page_size", kSampleMemberPageSize, 1, kSampleMaxMemberPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    const std::optional<json> activity = posts_.post(id, idText(caller));
    if (!activity || !isSampleActivity(*activity)) {
        notFound(response);
        return;
    }
    answerPage(response, activity->value("friends_joined", json::array()), size, page,
               [&](int next) { return pageLink(request, size, next); });
}

// Two flags tell the outcomes apart: `known` is false when there is no such post, and `enrolled`
// stays false when a check inside the callback has already written its refusal. Both end the route
// before the member list is touched. authorID is taken inside the callback, where the post is at
// hand.
void SampleActivities::enrol(const Request&, Response& response, const std::string& id, const json& caller) {
    const std::string userID = idText(caller);
    long long authorID = 0;
    {
        std::lock_guard lock(mutex_);
        // Read before the post is changed. A list not yet kept is derived from the post, which
        // names the caller after the change; adding them then would list them twice. With A and B
        // in and C enrolling, [A, B] is stored below and C is added once.
        const json members = currentMembers(id);
        bool enrolled = false;
        const bool known = posts_.changePost(id, userID, [&](json& post, json& marks) {
            const long long status = sampleNumberOf(post, "status");
            // An absent or zero max_count sets no limit. With a limit of 10, a joined_count of 9
            // lets one more in, and the resulting 10 refuses the next.
            const long long limit = sampleNumberOf(post, "max_count");
            // The first matching case answers, so the order decides the code: a cancelled activity
            // is reported as cancelled even when its deadline has passed too.
            if (!isSampleActivity(post)) {
                notFound(response);
            } else if (status == kSampleCancelledStatus) {
                refuse(response, 200, kSampleAlreadyCancelled, "the activity was cancelled");
            } else if (status == kSampleClosedStatus || status == kSampleEndedStatus ||
                       sampleIsPast(post, "deadline") || sampleIsPast(post, "end_time")) {
                refuse(response, 200, kSampleEnrolmentClosed, "enrolment has closed");
            } else if (marks.value("joined", false)) {
                refuse(response, 200, kSampleAlreadyMember, "already a member");
            } else if (limit > 0 && sampleNumberOf(post, "joined_count") >= limit) {
                refuse(response, 200, kSampleActivityFull, "the activity is full");
            } else {
                marks["joined"] = true;
                post["joined_count"] = sampleNumberOf(post, "joined_count") + 1;
                post["users_joined"].push_back(sample::personOf(caller));
                authorID = sampleNumberOf(post.value("author", json()), "id");
                enrolled = true;
                answerData(response, "ok");
            }
        });
        if (!known) {
            notFound(response);
            return;
        }
        if (!enrolled) {
            return;
        }
        members_[id] = members;
        addMember(id, sample::personOf(caller), true);
    }
    // The organiser hears of it as it happens; the alerts list it from the members.
    if (std::to_string(authorID) != userID) {
        tell({{"type", kSampleJoinedAlert},
              {"sender", sample::personOf(caller)},
              {"activity", std::stoll(id)},
              {"create_time", nowText()}},
             authorID);
    }
}

// Undoes in one hold of the lock what joining left behind: the mark, the count, the name in the
// post, the entry in the member list and the application. The reason is not stored here; it goes
// to the author with the alert.
void SampleActivities::quit(const Request& request, Response& response, const std::string& id, const json& caller) {
    const std::optional<std::string> reason = sampleReasonOf(request);
    if (!reason) {
        refuse(response, 400, 400, "a reason is needed");
        return;
    }
    const std::string userID = idText(caller);
    const auto isCaller = [&](const json& person) { return idText(person) == userID; };
    long long authorID = 0;
    {
        std::lock_guard lock(mutex_);
        const json members = currentMembers(id);
        bool left = false;
        const bool known = posts_.changePost(id, userID, [&](json& post, json& marks) {
            if (!isSampleActivity(post)) {
                notFound(response);
            } else if (!marks.value("joined", false)) {
                refuse(response, 200, kSampleNotMember, "not a member");
            } else if (sampleHasStarted(post)) {
                refuse(response, 200, kSampleAlreadyStarted, "the activity has started");
            } else {
                marks["joined"] = false;
                // This mark and the stored application go together; withdrawApplication removes
                // the latter below. If the application stayed, a later apply would be refused as a
                // repeated one.
                marks.erase("apply_status");
                // The count stops at 0: a post that says 0 although the caller is marked as joined
                // does not go to -1.
                post["joined_count"] = std::max(0LL, sampleNumberOf(post, "joined_count") - 1);
                post["users_joined"] = sampleWithout(post.value("users_joined", json::array()), isCaller);
                authorID = sampleNumberOf(post.value("author", json()), "id");
                left = true;
                answerData(response, "ok");
            }
        });
        if (!known) {
            notFound(response);
            return;
        }
        if (!left) {
            return;
        }
        members_[id] = sampleWithout(members, [&](const json& entry) { return isCaller(entry["member"]); });
        changes_.changed({"members", id});
        withdrawApplication(id, userID);
    }
    if (std::to_string(authorID) != userID) {
        tell({{"type", kSampleQuitAlert},
              {"sender", sample::personOf(caller)},
              {"activity", std::stoll(id)},
              {"comment", *reason},
              {"create_time", nowText()}},
             authorID);
    }
}

void SampleActivities::withdrawApplication(const std::string& id, const std::string& userID) {
    if (applications_.contains(id)) {
        applications_[id] = sampleWithout(applications_[id], [&](const json& application) {
            return idText(application["applicant"]) == userID;
        });
        changes_.changed({"applications", id});
    }
}

// Asks for a reason but does not keep it. The author check comes before those of the state, so
// others get 403 whatever the state is. The change is to the post's status alone, so the lists
// here stay as they are and changes_ has nothing to be told.
void SampleActivities::cancel(const Request& request, Response& response, const std::string& id, const json& caller) {
    if (!sampleReasonOf(request)) {
        refuse(response, 400, 400, "a reason is needed");
        return;
    }
    std::lock_guard lock(mutex_);
    const bool known = posts_.changePost(id, idText(caller), [&](json& post, json&) {
        if (!isSampleActivity(post)) {
            notFound(response);
        } else if (!isByUser(post, idText(caller))) {
            refuse(response, 403, 403, "only the author cancels an activity");
        } else if (sampleNumberOf(post, "status") == kSampleCancelledStatus) {
            refuse(response, 200, kSampleAlreadyCancelled, "already cancelled");
        } else if (sampleHasStarted(post)) {
            refuse(response, 200, kSampleAlreadyStarted, "the activity has started");
        } else {
            post["status"] = kSampleCancelledStatus;
            answerData(response, "ok");
        }
    });
    if (!known) {
        notFound(response);
    }
}

namespace {

// A list of ids under `key`: absent, or an array of integers.
bool sampleIDsFit(const json& body, const char* key) {
    // `body` must be an object. A missing key fits as an empty list, so invite asks for at least
    // one non-empty list besides: {"groups": [5]} passes there, {"user_ids": []} does not.
    const json ids = body.value(key, json::array());
    return ids.is_array() && std::all_of(ids.begin(), ids.end(), [](const json& id) { return id.is_number_integer(); });
}

}  // namespace

void SampleActivities::invite(const Request& request, Response& response, const std::string& id, const json& caller) {
    const json body = parseJsonText(request.body);
    const bool fits = body.is_object() && sampleIDsFit(body, "user_ids") && sampleIDsFit(body, "groups") &&
                      (!body.value("user_ids", json::array()).empty() || !body.value("groups", json::array()).empty());
    if (!fits) {
        refuse(response, 400, 400, "user_ids or groups must list ids");
        return;
    }
    const std::optional<json> post = posts_.post(id, idText(caller));
    if (!post || !isSampleActivity(*post)) {
        notFound(response);
    } else if (sampleNumberOf(*post, "status") == kSampleCancelledStatus) {
        refuse(response, 200, kSampleAlreadyCancelled, "the activity was cancelled");
    } else if (!isByUser(*post, idText(caller)) && !post->value("joined", false)) {
        refuse(response, 200, kSampleNotMember, "not a member");
    } else {
        answerData(response, json::object());
        const json alert{{"type", kSampleInvitationAlert},
                         {"sender", sample::personOf(caller)},
                         {"activity", std::stoll(id)},
                         {"create_time", nowText()}};
        for (const long long invited : invitedBy(body, sampleNumberOf(caller, "id"))) {
            tell(alert, invited);
        }
    }
}

// Gathers the ids named directly first, then those of the groups, without the caller and without
// repeats, up to kSampleMaxInvited. With 250 different user_ids the first 200 are returned and no
// group is asked.
std::vector<long long> SampleActivities::invitedBy(const json& body, long long callerID) const {
    GroupMembers groupMembers;
    {
        // A copy is taken so that the callback runs without the lock.
        std::lock_guard lock(mutex_);
        groupMembers = groupMembers_;
    }
    std::vector<long long> invited;
    // False once the list is full.
    const auto add = [&](long long id) {
        if (id != callerID && std::find(invited.begin(), invited.end(), id) == invited.end()) {
            invited.push_back(id);
        }
        return invited.size() < kSampleMaxInvited;
    };
    for (const json& user : body.value("user_ids", json::array())) {
        if (!add(user.get<long long>())) {
            return invited;
        }
    }
    // A group named twice is asked once; with no callback set, the groups are passed over.
    std::set<std::string> asked;
    for (const json& group : groupMembers ? body.value("groups", json::array()) : json::array()) {
        if (!asked.insert(text(group)).second) {
            continue;
        }
        for (const long long member : groupMembers(text(group), callerID)) {
            if (!add(member)) {
                return invited;
            }
        }
    }
    return invited;
}

void SampleActivities::report(const Request& request, Response& response, const std::string& id, const json& caller) {
    const std::optional<std::string> reason = sampleReasonOf(request);
    if (!reason) {
        refuse(response, 400, 400, "a reason is needed");
        return;
    }
    std::lock_guard lock(mutex_);
    if (!posts_.hasPost(id)) {
        notFound(response);
        return;
    }
    reports_.push_back({{"post", id}, {"by", idText(caller)}, {"comment", *reason}, {"create_time", nowText()}});
    answerData(response, "ok");
}

// Sets the waiting mark and stores the application in one hold of the lock, so two requests of the
// same person cannot both pass the check. The alert is made from the copy in `made` once the lock
// is free, with the activity as its author sees it.
void SampleActivities::apply(const Request& request, Response& response, const std::string& id, const json& caller) {
    const std::optional<std::string> message = sampleReasonOf(request);
    if (!message) {
        refuse(response, 400, 400, "a message is needed");
        return;
    }
    const std::string userID = idText(caller);
    json made;
    long long authorID = 0;
    {
        std::lock_guard lock(mutex_);
        // Found out ahead of the callback, yet asked there after membership: an approved applicant
        // still has an application and is answered as a member.
        const bool appliedBefore = sampleHasApplied(applications_, id, userID);
        bool applying = false;
        const bool known = posts_.changePost(id, userID, [&](json& post, json& marks) {
            if (!isSampleActivity(post)) {
                notFound(response);
            } else if (marks.value("joined", false)) {
                refuse(response, 200, kSampleAlreadyMember, "already a member");
            } else if (appliedBefore) {
                refuse(response, 200, kSampleAppliedBefore, "applied before");
            } else {
                marks["apply_status"] = kSampleWaiting;
                applying = true;
            }
        });
        if (!known) {
            notFound(response);
            return;
        }
        if (!applying) {
            return;
        }
        made = newApplication(id, sample::personOf(caller), *message, authorID);
        answerData(response, made);
    }
    tell(alertOf(made, std::to_string(authorID)), authorID);
}

// Must be called under the lock. Besides the new application it gives the author's id through
// `authorID`, or 0 when the post is not found, which tell takes as nobody to tell.
json SampleActivities::newApplication(const std::string& id, const json& applicant, const std::string& comment,
                                      long long& authorID) {
    json application{{"id", nextID_++},      {"activity", std::stoll(id)}, {"applicant", applicant},
                     {"comment", comment},   {"apply_status", kSampleWaiting}, {"create_time", nowText()}};
    applications_[id].push_back(application);
    changes_.changed({"applications", id});
    changes_.changed({"next_id"});
    const std::optional<json> post = posts_.post(id, sampleUserID_);
    authorID = post ? sampleNumberOf(post->value("author", json()), "id") : 0;
    return application;
}

// Copies the handler under the lock and calls it without, so that a handler may itself use methods
// that lock, such as newAlertID. Callers must have released the lock.
void SampleActivities::tell(const json& alert, long long recipientID) const {
    AlertHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = alertHandler_;
    }
    if (handler && recipientID != 0) {
        handler(alert, recipientID);
    }
}

void SampleActivities::applications(const Request&, Response& response, const std::string& id,
                                    const json& caller) const {
    std::lock_guard lock(mutex_);
    const std::optional<json> activity = posts_.post(id, idText(caller));
    if (!activity || !isSampleActivity(*activity)) {
        notFound(response);
    } else if (!isByUser(*activity, idText(caller))) {
        refuse(response, 403, 403, "only the author sees the applications");
    } else {
        json alerts = json::array();
        for (const json& application : applications_.value(id, json::array())) {
            alerts.push_back(alertOf(application, idText(caller)));
        }
        answerList(response, alerts);
    }
}

// --- Alerts ---

json SampleActivities::alertOf(const json& application, const std::string& viewerID) const {
    // Takes no lock and reads nothing but the arguments and the posts, so callers may hold the
    // lock or not. When the viewer gets no post, an empty object stands in and the owner is null.
    // The application's id serves as the alert's id too, which is how applicationAlert finds it
    // again.
    const json post = posts_.post(text(application["activity"]), viewerID).value_or(json::object());
    return json{{"id", application["id"]},
                {"type", kSampleApplicationAlert},
                {"owner", post.value("author", json())},
                {"sender", application["applicant"]},
                {"activity", post},
                {"apply_status", application["apply_status"]},
                {"comments", {{"author", application["applicant"]},
                              {"comment", application["comment"]},
                              {"activity_alert", application["id"]}}},
                {"create_time", application["create_time"]}};
}

// Builds two kinds of alert from the kept state: applications, for the activity's author and for
// the applicant, then enrolments, for the author alone. The result is not sorted by time.
json SampleActivities::applicationAlerts(const std::string& viewerID) const {
    std::lock_guard lock(mutex_);
    json alerts = json::array();
    for (const auto& [activity, entries] : applications_.items()) {
        const std::optional<json> post = posts_.post(activity, viewerID);
        for (const json& application : entries) {
            if ((post && isByUser(*post, viewerID)) || idText(application["applicant"]) == viewerID) {
                alerts.push_back(alertOf(application, viewerID));
            }
        }
    }
    for (const auto& [activity, entries] : members_.items()) {
        const std::optional<json> post = posts_.post(activity, viewerID);
        if (!post || !isByUser(*post, viewerID)) {
            continue;
        }
        for (const json& entry : entries) {
            // An entry has "alert" when the person enrolled directly; members who came in by
            // approval have none. The author's own enrolment is left out, as enrol does not tell
            // of it either.
            if (entry.contains("alert") && idText(entry["member"]) != viewerID) {
                alerts.push_back({{"id", entry["alert"]},
                                  {"type", kSampleJoinedAlert},
                                  {"sender", entry["member"]},
                                  {"activity", *post},
                                  {"create_time", entry["create_time"]}});
            }
        }
    }
    return alerts;
}

// Null stands both for an unknown id and for a viewer who is neither the author nor the applicant,
// so callers cannot tell the two apart.
json SampleActivities::applicationAlert(long long applicationID, const std::string& viewerID) const {
    std::lock_guard lock(mutex_);
    const json* application = sampleApplicationIn(applications_, applicationID);
    if (!application) {
        return json();
    }
    const std::optional<json> post = posts_.post(text((*application)["activity"]), viewerID);
    const bool seen = (post && isByUser(*post, viewerID)) || idText((*application)["applicant"]) == viewerID;
    return seen ? alertOf(*application, viewerID) : json();
}

// Returns 200 when the applicant was made a member, 404 for an unknown application, 403 unless the
// viewer is the post's author, 400 when it is no longer waiting, or kSampleActivityFull. The
// checks come before the first write, so a refusal changes nothing.
int SampleActivities::approve(long long applicationID, const std::string& viewerID) {
    std::lock_guard lock(mutex_);
    json* application = sampleApplicationIn(applications_, applicationID);
    if (!application) {
        return 404;
    }
    const std::string activity = text((*application)["activity"]);
    const std::optional<json> post = posts_.post(activity, viewerID);
    if (!post || !isByUser(*post, viewerID)) {
        return 403;
    }
    if (sampleNumberOf(*application, "apply_status") != kSampleWaiting) {
        return 400;
    }
    const long long limit = sampleNumberOf(*post, "max_count");
    if (limit > 0 && sampleNumberOf(*post, "joined_count") >= limit) {
        return kSampleActivityFull;
    }
    (*application)["apply_status"] = kSampleApproved;
    changes_.changed({"applications", activity});
    const json applicant = (*application)["applicant"];
    // As in enrol, read before changePost puts the applicant into the post, so that addMember does
    // not list them a second time.
    const json members = currentMembers(activity);
    // The second argument picks whose marks are changed: the applicant's, not those of the viewer
    // who approves.
    posts_.changePost(activity, idText(applicant), [&](json& changed, json& marks) {
        marks["joined"] = true;
        marks["apply_status"] = kSampleApproved;
        changed["joined_count"] = sampleNumberOf(changed, "joined_count") + 1;
        changed["users_joined"].push_back(applicant);
    });
    members_[activity] = members;
    addMember(activity, applicant, false);
    return 200;
}

// Applies in the name of a person given by their key in people_, not by their id. Returns false,
// with nothing stored, when the person or post is unknown, or the person has applied before or is
// a member.
bool SampleActivities::addApplication(const std::string& activityID, const std::string& applicantKey,
                                      const std::string& comment) {
    json made;
    long long authorID = 0;
    {
        std::lock_guard lock(mutex_);
        if (!people_.contains(applicantKey) || !posts_.hasPost(activityID)) {
            return false;
        }
        const json applicant = people_[applicantKey];
        // A person waits for one answer at a time, and a member applies no more.
        if (sampleHasApplied(applications_, activityID, idText(applicant)) ||
            isMember(activityID, idText(applicant))) {
            return false;
        }
        made = newApplication(activityID, applicant, comment, authorID);
    }
    tell(alertOf(made, std::to_string(authorID)), authorID);
    return true;
}

// Null for an unknown key, which has to be looked for first because [] on a const json must not be
// given a missing one.
json SampleActivities::person(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return people_.contains(key) ? people_[key] : json();
}

}  // namespace quelto
