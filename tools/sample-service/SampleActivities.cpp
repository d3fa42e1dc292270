#include "sample-service/SampleActivities.h"

#include <algorithm>
#include <functional>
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
using sample::answerList;
using sample::answerPage;
using sample::notFound;
using sample::nowText;
using sample::queryNumber;
using sample::refuse;
using sample::resolveTime;
using sample::text;

constexpr int kSampleAppliedBefore = 1000004;
constexpr int kSampleAlreadyMember = 2010001;
constexpr int kSampleNotMember = 2010003;
constexpr int kSampleAlreadyCancelled = 2010006;
constexpr int kSampleAlreadyStarted = 2010007;
constexpr int kSampleMemberPageSize = 16;
constexpr int kSampleMaxMemberPageSize = 50;
constexpr int kSampleActivityKind = 4;
constexpr int kSampleCancelledStatus = 3;
constexpr int kSampleStartedStatus = 2;
constexpr std::size_t kSampleMaxReasonBytes = 4000;
constexpr int kSampleApplicationAlert = 10;
constexpr int kSampleWaiting = 2;
constexpr int kSampleApproved = 0;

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

long long sampleNumberOf(const json& post, const char* key) {
    const json& value = post.value(key, json());
    return value.is_number_integer() ? value.get<long long>() : 0;
}

bool sampleHasStarted(const json& post) {
    return sampleNumberOf(post, "status") == kSampleStartedStatus || text(post.value("start_time", json())) <= nowText();
}

bool isSampleActivity(const json& post) { return sampleNumberOf(post, "type") == kSampleActivityKind; }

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
    for (auto& [activity, entries] : applications.items()) {
        for (auto& application : entries) {
            if (sampleNumberOf(application, "id") == applicationID) {
                return &application;
            }
        }
    }
    return nullptr;
}

}  // namespace

SampleActivities::SampleActivities(const std::filesystem::path& file, SamplePosts& posts,
                                   std::chrono::system_clock::time_point now)
    : posts_(posts) {
    json data = readActivitiesData(file);
    people_ = posts_.users();
    me_ = people_["me"];
    for (const auto& [key, person] : data["people"].items()) {
        people_[key] = person;
    }
    posts_.addMedia(data["people"]);
    const auto resolve = [&](json& lists, const char* personKey) {
        for (auto& [activity, entries] : lists.items()) {
            if (!posts_.hasPost(activity) || !entries.is_array()) {
                throw std::runtime_error("sample service: no activity " + activity + " to list people of");
            }
            for (json& entry : entries) {
                if (!people_.contains(text(entry.value(personKey, json())))) {
                    throw std::runtime_error("sample service: an unknown person in activity " + activity);
                }
                entry["create_time"] = resolveTime(text(entry.value("create_time", json())), now);
            }
        }
    };
    members_ = std::move(data["members"]);
    resolve(members_, "user");
    applications_ = std::move(data["applications"]);
    resolve(applications_, "applicant");
    for (auto& [activity, entries] : applications_.items()) {
        for (json& entry : entries) {
            entry["key"] = entry["applicant"];
            entry["applicant"] = people_[text(entry["applicant"])];
            entry["activity"] = std::stoll(activity);
            nextID_ = std::max(nextID_, sampleNumberOf(entry, "id") + 1);
        }
    }
}

void SampleActivities::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(people_, origin);
    SampleMedia::makeAbsolute(me_, origin);
    SampleMedia::makeAbsolute(applications_, origin);
}

json SampleActivities::saved() const {
    std::lock_guard lock(mutex_);
    return {{"applications", applications_}, {"next_id", nextID_}};
}

void SampleActivities::restore(const json& saved) {
    const json waiting = saved.is_object() ? saved.value("applications", json()) : json();
    const json next = saved.is_object() ? saved.value("next_id", json()) : json();
    if (!waiting.is_object() || !next.is_number_integer()) {
        return;
    }
    std::lock_guard lock(mutex_);
    for (const auto& [activity, entries] : waiting.items()) {
        if (!posts_.hasPost(activity) || !entries.is_array()) {
            continue;
        }
        // A state saved before applications carried their state and applicant key is left out.
        json kept = json::array();
        for (const json& entry : entries) {
            if (entry.is_object() && entry.value("key", json()).is_string() &&
                entry.value("apply_status", json()).is_number_integer()) {
                kept.push_back(entry);
            }
        }
        applications_[activity] = std::move(kept);
    }
    nextID_ = std::max(nextID_, next.get<long long>());
}

void SampleActivities::route(httplib::Server& server, const SamplePosts::Guard& signedIn) {
    using Request = httplib::Request;
    using Response = httplib::Response;
    using Step = void (SampleActivities::*)(const Request&, Response&, const std::string&);
    const auto aboutPost = [&](Step step, bool list) {
        return signedIn([this, step](const Request& request,
                                     Response& response) { (this->*step)(request, response, request.matches[1].str()); },
                        list);
    };
    server.Get(R"(/activity/(\d+)/member/)",
               signedIn([this](const Request& request,
                               Response& response) { members(request, response, request.matches[1].str()); },
                        true));
    server.Get(R"(/activity/(\d+)/friendjoined/)",
               signedIn([this](const Request& request,
                               Response& response) { friendsJoined(request, response, request.matches[1].str()); },
                        true));
    server.Post(R"(/activity/(\d+)/quit/)", aboutPost(&SampleActivities::quit, false));
    server.Post(R"(/activity/(\d+)/cancel/)", aboutPost(&SampleActivities::cancel, false));
    server.Post(R"(/publish/(\d+)/report/)", aboutPost(&SampleActivities::report, false));
    server.Post(R"(/activity/(\d+)/apply/check/)", aboutPost(&SampleActivities::apply, false));
    server.Post(R"(/activity/(\d+)/member/)", aboutPost(&SampleActivities::invite, false));
    server.Get(R"(/activity/(\d+)/apply/check/)",
               signedIn([this](const Request& request,
                               Response& response) { applications(response, request.matches[1].str()); },
                        true));
}

bool SampleActivities::isMine(const json& post) const {
    return text(post.value("author", json()).value("id", json())) == text(me_.value("id", json()));
}

// The listed members (else the people the activity names), the sample user only while joined
// and, newly joined, last.
json SampleActivities::memberList(const std::string& id, const json& activity) const {
    json entries = members_.value(id, json::array());
    if (!members_.contains(id)) {
        for (const json& person : activity.value("users_joined", json::array())) {
            for (const auto& [key, known] : people_.items()) {
                if (text(known.value("id", json())) == text(person.value("id", json()))) {
                    entries.push_back({{"user", key}, {"create_time", activity.value("create_time", json())}});
                }
            }
        }
    }
    const bool joined = activity.value("joined", false);
    entries = sampleWithout(entries, [&](const json& entry) { return !joined && text(entry["user"]) == "me"; });
    if (joined && std::none_of(entries.begin(), entries.end(), [](const json& entry) { return text(entry["user"]) == "me"; })) {
        entries.push_back({{"user", "me"}, {"create_time", nowText()}});
    }
    json listed = json::array();
    for (const json& entry : entries) {
        const long long place = static_cast<long long>(listed.size()) + 1;
        listed.push_back({{"id", std::stoll(id) * 100 + place},
                          {"status", 1},
                          {"activity", std::stoll(id)},
                          {"create_time", entry["create_time"]},
                          {"update_time", entry["create_time"]},
                          {"member", people_[text(entry["user"])]}});
    }
    return listed;
}

std::optional<json> SampleActivities::members(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const std::optional<json> activity = posts_.post(id);
    if (!activity || !isSampleActivity(*activity)) {
        return std::nullopt;
    }
    return memberList(id, *activity);
}

void SampleActivities::members(const httplib::Request& request, httplib::Response& response,
                               const std::string& id) const {
    const int size = queryNumber(request, "page_size", kSampleMemberPageSize, 1, kSampleMaxMemberPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    std::lock_guard lock(mutex_);
    const std::optional<json> activity = posts_.post(id);
    if (!activity || !isSampleActivity(*activity)) {
        notFound(response);
        return;
    }
    answerPage(response, memberList(id, *activity), size, page, [&](int next) {
        return origin_ + "/activity/" + id + "/member/?page_size=" + std::to_string(size) + "&page=" + std::to_string(next);
    });
}

// The friends the activity's post names, paged like its members.
void SampleActivities::friendsJoined(const httplib::Request& request, httplib::Response& response,
                                     const std::string& id) const {
    const int size = queryNumber(request, "page_size", kSampleMemberPageSize, 1, kSampleMaxMemberPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    const std::optional<json> activity = posts_.post(id);
    if (!activity || !isSampleActivity(*activity)) {
        notFound(response);
        return;
    }
    answerPage(response, activity->value("friends_joined", json::array()), size, page, [&](int next) {
        return origin_ + "/activity/" + id + "/friendjoined/?page_size=" + std::to_string(size) +
               "&page=" + std::to_string(next);
    });
}

void SampleActivities::quit(const httplib::Request& request, httplib::Response& response, const std::string& id) {
    if (!sampleReasonOf(request)) {
        refuse(response, 400, 400, "a reason is needed");
        return;
    }
    std::lock_guard lock(mutex_);
    const std::string myID = text(me_.value("id", json()));
    const bool known = posts_.changePost(id, [&](json& post) {
        if (!isSampleActivity(post)) {
            notFound(response);
        } else if (!post.value("joined", false)) {
            refuse(response, 200, kSampleNotMember, "not a member");
        } else if (sampleHasStarted(post)) {
            refuse(response, 200, kSampleAlreadyStarted, "the activity has started");
        } else {
            post["joined"] = false;
            post["joined_count"] = std::max(0LL, sampleNumberOf(post, "joined_count") - 1);
            post["users_joined"] = sampleWithout(post.value("users_joined", json::array()), [&](const json& person) {
                return text(person.value("id", json())) == myID;
            });
            answerData(response, "ok");
        }
    });
    if (!known) {
        notFound(response);
    }
}

void SampleActivities::cancel(const httplib::Request& request, httplib::Response& response, const std::string& id) {
    if (!sampleReasonOf(request)) {
        refuse(response, 400, 400, "a reason is needed");
        return;
    }
    std::lock_guard lock(mutex_);
    const bool known = posts_.changePost(id, [&](json& post) {
        if (!isSampleActivity(post)) {
            notFound(response);
        } else if (!isMine(post)) {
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
    const json ids = body.value(key, json::array());
    return ids.is_array() && std::all_of(ids.begin(), ids.end(), [](const json& id) { return id.is_number_integer(); });
}

}  // namespace

void SampleActivities::invite(const httplib::Request& request, httplib::Response& response, const std::string& id) {
    const json body = parseJsonText(request.body);
    const bool fits = body.is_object() && sampleIDsFit(body, "user_ids") && sampleIDsFit(body, "groups") &&
                      (!body.value("user_ids", json::array()).empty() || !body.value("groups", json::array()).empty());
    if (!fits) {
        refuse(response, 400, 400, "user_ids or groups must list ids");
        return;
    }
    std::lock_guard lock(mutex_);
    const bool known = posts_.changePost(id, [&](json& post) {
        if (!isSampleActivity(post)) {
            notFound(response);
        } else if (sampleNumberOf(post, "status") == kSampleCancelledStatus) {
            refuse(response, 200, kSampleAlreadyCancelled, "the activity was cancelled");
        } else if (!isMine(post) && !post.value("joined", false)) {
            refuse(response, 200, kSampleNotMember, "not a member");
        } else {
            answerData(response, json::object());
        }
    });
    if (!known) {
        notFound(response);
    }
}

void SampleActivities::report(const httplib::Request& request, httplib::Response& response, const std::string& id) {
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
    reports_.push_back({{"post", id}, {"comment", *reason}, {"create_time", nowText()}});
    answerData(response, "ok");
}

void SampleActivities::apply(const httplib::Request& request, httplib::Response& response, const std::string& id) {
    const std::optional<std::string> message = sampleReasonOf(request);
    if (!message) {
        refuse(response, 400, 400, "a message is needed");
        return;
    }
    std::lock_guard lock(mutex_);
    json& waiting = applications_[id];
    const std::string myID = text(me_.value("id", json()));
    const bool appliedBefore = std::any_of(waiting.begin(), waiting.end(), [&](const json& application) {
        return text(application["applicant"].value("id", json())) == myID;
    });
    std::optional<json> made;
    const bool known = posts_.changePost(id, [&](json& post) {
        if (!isSampleActivity(post)) {
            notFound(response);
        } else if (post.value("joined", false)) {
            refuse(response, 200, kSampleAlreadyMember, "already a member");
        } else if (appliedBefore) {
            refuse(response, 200, kSampleAppliedBefore, "applied before");
        } else {
            post["apply_status"] = 2;
            made = json{{"id", nextID_++}, {"activity", std::stoll(id)}, {"applicant", me_}, {"key", "me"},
                        {"comment", *message},  {"apply_status", kSampleWaiting}, {"create_time", nowText()}};
            answerData(response, *made);
        }
    });
    if (!known) {
        notFound(response);
    } else if (made) {
        waiting.push_back(*made);
    }
}

void SampleActivities::applications(httplib::Response& response, const std::string& id) const {
    std::lock_guard lock(mutex_);
    const std::optional<json> activity = posts_.post(id);
    if (!activity || !isSampleActivity(*activity)) {
        notFound(response);
    } else if (!isMine(*activity)) {
        refuse(response, 403, 403, "only the author sees the applications");
    } else {
        json alerts = json::array();
        for (const json& application : applications_.value(id, json::array())) {
            alerts.push_back(alertOf(application));
        }
        answerList(response, alerts);
    }
}

json SampleActivities::alertOf(const json& application) const {
    const json post = posts_.post(text(application["activity"])).value_or(json::object());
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

json SampleActivities::applicationAlerts() const {
    std::lock_guard lock(mutex_);
    json alerts = json::array();
    for (const auto& [activity, entries] : applications_.items()) {
        const std::optional<json> post = posts_.post(activity);
        for (const json& application : entries) {
            if ((post && isMine(*post)) || text(application["key"]) == "me") {
                alerts.push_back(alertOf(application));
            }
        }
    }
    return alerts;
}

json SampleActivities::applicationAlert(long long applicationID) const {
    std::lock_guard lock(mutex_);
    const json* application = sampleApplicationIn(applications_, applicationID);
    if (!application) {
        return json();
    }
    const std::optional<json> post = posts_.post(text((*application)["activity"]));
    const bool seen = (post && isMine(*post)) || text((*application)["key"]) == "me";
    return seen ? alertOf(*application) : json();
}

int SampleActivities::approve(long long applicationID) {
    std::lock_guard lock(mutex_);
    json* application = sampleApplicationIn(applications_, applicationID);
    if (!application) {
        return 404;
    }
    const std::string activity = text((*application)["activity"]);
    const std::optional<json> post = posts_.post(activity);
    if (!post || !isMine(*post)) {
        return 403;
    }
    if (sampleNumberOf(*application, "apply_status") != kSampleWaiting) {
        return 400;
    }
    (*application)["apply_status"] = kSampleApproved;
    const json applicant = (*application)["applicant"];
    members_[activity].push_back({{"user", (*application)["key"]}, {"create_time", nowText()}});
    posts_.changePost(activity, [&](json& changed) {
        changed["joined_count"] = sampleNumberOf(changed, "joined_count") + 1;
        json joined = changed.value("users_joined", json::array());
        joined.push_back(applicant);
        changed["users_joined"] = joined;
    });
    return 200;
}

json SampleActivities::addApplication(const std::string& activityID, const std::string& applicantKey,
                                      const std::string& comment) {
    std::lock_guard lock(mutex_);
    if (!people_.contains(applicantKey) || !posts_.hasPost(activityID)) {
        return json();
    }
    json application{{"id", nextID_++},          {"activity", std::stoll(activityID)}, {"applicant", people_[applicantKey]},
                     {"key", applicantKey},      {"comment", comment},                 {"apply_status", kSampleWaiting},
                     {"create_time", nowText()}};
    applications_[activityID].push_back(application);
    return alertOf(application);
}

json SampleActivities::person(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return people_.contains(key) ? people_[key] : json();
}

}  // namespace quelto
