/*
 * Answers the alert list and the reply threads of applications over HTTP, and turns alerts raised
 * by activities and check-in rounds into kept entries and chat events. The constructor loads and
 * checks a data set, then registers told as the handler for both sources. A stored alert may name
 * its activity by id alone; resolved fills in the post and round as they stand when it is read or
 * sent. Threads, kept alerts and counters share mutex_. Call setOrigin before requests arrive, and
 * restore before startArrivals.
 */
#include "sample-service/SampleAlerts.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <system_error>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleActivities.h"
#include "sample-service/SampleChat.h"
#include "sample-service/SampleCheckIns.h"
#include "sample-service/SampleMedia.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answerData;
using sample::answerList;
using sample::answerPage;
using sample::notFound;
using sample::queryNumber;
using sample::refuse;
using sample::text;

constexpr int kAlertPageSize = 16;
constexpr int kMaxAlertPageSize = 50;
// Counted in bytes, not characters: 1333 three-byte UTF-8 characters take 3999 and pass, 1334 take
// 4002 and do not.
constexpr std::size_t kMaxReplyBytes = 4000;
// Values of an alert's "type" that told and eventOf act on. An alert of another type is still kept
// for its recipient, but no event is sent for it.
constexpr int kJoinedAlert = 0;
constexpr int kInvitationAlert = 1;
constexpr int kQuitAlert = 3;
constexpr int kApplicationAlert = 10;
constexpr int kRoundBeganAlert = 11;

json readAlerts(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    const json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    const auto has = [&](const char* key, bool (json::*kind)() const noexcept) {
        return data.contains(key) && (data[key].*kind)();
    };
    // is_number_unsigned turns away a negative delay such as -5, while an every_ms of 0 passes and
    // keeps the arrivals thread from starting.
    const bool complete = data.is_object() && has("first_reply_id", &json::is_number_integer) &&
                          has("first_after_ms", &json::is_number_unsigned) && has("every_ms", &json::is_number_unsigned) &&
                          has("alerts", &json::is_array) && has("replies", &json::is_object) &&
                          has("arriving", &json::is_array);
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not an alerts data set");
    }
    return data;
}

// The reply a body gives: a text (empty too) that is not too long.
std::optional<std::string> sampleReplyOf(const httplib::Request& request) {
    const json body = parseJsonText(request.body);
    const json comment = body.is_object() ? body.value("comment", json()) : json();
    if (!comment.is_string() || comment.get<std::string>().size() > kMaxReplyBytes) {
        return std::nullopt;
    }
    return comment.get<std::string>();
}

}  // namespace

// Everything is loaded and checked before the handlers are registered at the end, so a check that
// throws leaves no handler pointing at a destroyed object.
SampleAlerts::SampleAlerts(const std::filesystem::path& file, const SamplePosts& posts, SampleActivities& activities,
                           SampleCheckIns& checkIns, SampleChat& chat, std::chrono::system_clock::time_point now)
    : posts_(posts), activities_(activities), checkIns_(checkIns), chat_(chat) {
    const json data = readAlerts(file);
    nextReplyID_ = data["first_reply_id"].get<long long>();
    arrivals_.setTimes(data);
    // Every name checked now, so a wrong data set stops the start rather than a request.
    const auto checkPerson = [&](const json& entry, const char* key) {
        if (entry.contains(key) && activities_.person(text(entry[key])).is_null()) {
            throw std::runtime_error("sample service: an alert names an unknown person " + text(entry[key]));
        }
    };
    const auto checkActivity = [&](const json& entry) {
        if (entry.contains("activity") && !posts_.hasPost(text(entry["activity"]))) {
            throw std::runtime_error("sample service: an alert names an unknown activity " + text(entry["activity"]));
        }
    };
    const auto checkRound = [&](const json& alert) {
        const json& round = alert.value("sign", json());
        const std::string activity = text(alert.value("activity", json()));
        if (round.is_object() && !checkIns.hasRound(activity, text(round.value("id", json())))) {
            throw std::runtime_error("sample service: an alert names a round its activity lacks " +
                                     text(round.value("id", json())));
        }
    };
    for (json alert : data["alerts"]) {
        checkPerson(alert, "sender");
        checkPerson(alert, "owner");
        checkActivity(alert);
        checkRound(alert);
        alert["create_time"] = sample::resolveTime(text(alert.value("create_time", json())), now);
        alerts_.push_back(std::move(alert));
    }
    for (const auto& [application, entries] : data["replies"].items()) {
        for (json entry : entries) {
            checkPerson(entry, "author");
            entry["author"] = personOf(entry["author"]);
            // Data set replies take the first ids in turn. With first_reply_id 100 and three
            // replies they get 100, 101 and 102, and firstNewReplyID_ becomes 103.
            entry["id"] = nextReplyID_++;
            entry["activity_alert"] = std::stoll(application);
            entry["create_time"] = sample::resolveTime(text(entry.value("create_time", json())), now);
            replies_[application].push_back(std::move(entry));
        }
    }
    // From here on the id alone tells a reply written at run time from a data set one.
    firstNewReplyID_ = nextReplyID_;
    for (const json& entry : data["arriving"]) {
        checkPerson(entry, "applicant");
        checkActivity(entry);
        // arrived_ counts positions in this array, so a saved count fits a restart only while the
        // file's earlier entries keep their places.
        arriving_.push_back(entry);
    }
    // this-> is needed because told inside the initializer names the lambda being declared. The
    // lambda holds this, so the object must outlive any alert the activities or the rounds raise.
    const auto told = [this](const json& alert, long long recipientID) { this->told(alert, recipientID); };
    activities_.setAlertHandler(told);
    checkIns.setAlertHandler(told);
}

// Replaces each key with the person it names. This happens outside the lock because alerts_ is not
// guarded: list reads it without locking, so this must finish before requests arrive.
void SampleAlerts::setOrigin(const std::string& origin) {
    // The data set's people stay as they are from here on: their avatars are absolute now.
    for (json& alert : alerts_) {
        for (const char* key : {"sender", "owner"}) {
            if (alert.contains(key)) {
                alert[key] = personOf(alert[key]);
            }
        }
    }
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(replies_, origin);
}

void SampleAlerts::startArrivals() {
    if (!arriving_.empty()) {
        arrivals_.start([this] { return arrive(); });
    }
}

void SampleAlerts::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    using Request = httplib::Request;
    using Response = httplib::Response;
    // The routes match 1 to 18 digits, so the largest id is 999999999999999999, which fits a long
    // long and keeps stoll from throwing.
    const auto idOf = [](const Request& request) { return std::stoll(request.matches[1].str()); };
    server.Get("/activity/alert/", signedIn([this](const json& caller, const Request& request, Response& response) {
                   list(request, response, sample::idText(caller));
               }));
    server.Put(R"(/activity/alert/(\d{1,18})/)",
               signedIn([this, idOf](const json& caller, const Request& request, Response& response) {
                   approve(response, idOf(request), sample::idText(caller));
               }));
    server.Get(R"(/activity/check/(\d{1,18})/reply/)",
               signedIn([this, idOf](const json& caller, const Request& request, Response& response) {
                   replies(response, idOf(request), sample::idText(caller));
               }));
    server.Post(R"(/activity/check/(\d{1,18})/reply/)",
                signedIn([this, idOf](const json& caller, const Request& request, Response& response) {
                    reply(request, response, idOf(request), caller);
                }));
}

json SampleAlerts::personOf(const json& key) const { return activities_.person(text(key)); }

json SampleAlerts::resolved(json alert, const std::string& viewerID) const {
    // An activity that is already an object is kept. An id whose post is not found becomes an
    // empty object, so callers can rely on an object whenever the key is present.
    if (alert.contains("activity") && !alert["activity"].is_object()) {
        alert["activity"] = posts_.post(text(alert["activity"]), viewerID).value_or(json::object());
    }
    // A round as the rounds list answers it: closed once closed, checked in once checked in.
    if (alert.value("sign", json()).is_object()) {
        if (const std::optional<json> round = checkIns_.round(text(alert["sign"].value("id", json())), viewerID)) {
            alert["sign"] = *round;
        }
    }
    return alert;
}

json SampleAlerts::saved() const {
    std::lock_guard lock(mutex_);
    json written = json::object();
    for (const auto& [application, thread] : replies_.items()) {
        if (std::optional<json> replies = writtenReplies(thread)) {
            written[application] = std::move(*replies);
        }
    }
    return {{"replies", std::move(written)}, {"next_reply_id", nextReplyID_}, {"alerts", kept_}, {"arrivals", arrived_}};
}

std::optional<json> SampleAlerts::writtenReplies(const json& thread) const {
    json written = json::array();
    for (const json& reply : thread) {
        // With firstNewReplyID_ 103, replies 100 to 102 are dropped and 103 onward kept. Writing
        // the earlier ones would double them, as restore appends to threads the constructor has
        // already filled. A reply without an id counts as 0.
        if (reply.value("id", 0LL) >= firstNewReplyID_) {
            written.push_back(reply);
        }
    }
    return written.empty() ? std::nullopt : std::optional(std::move(written));
}

// Gives one place in the shape saved uses for it. Places have one part, such as "arrivals", or
// two, such as "alerts" and a user id.
std::optional<json> SampleAlerts::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "next_reply_id") {
        return nextReplyID_;
    }
    if (path.at(0) == "arrivals") {
        return arrived_;
    }
    if (path.at(0) == "alerts") {
        return SampleChanges::memberOf(kept_, path.at(1));
    }
    const std::optional<json> thread = SampleChanges::memberOf(replies_, path.at(1));
    return thread ? writtenReplies(*thread) : std::nullopt;
}

// Merges saved state into what the constructor loaded. Entries of the wrong shape are skipped one
// by one rather than failing the start, and no change is recorded.
void SampleAlerts::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    const auto objectAt = [&](const char* key) {
        const json value = saved.value(key, json::object());
        return value.is_object() ? value : json::object();
    };
    const json written = objectAt("replies");
    const json kept = objectAt("alerts");
    const auto hasNumber = [](const json& item, const char* key) {
        return item.is_object() && item.value(key, json()).is_number_integer();
    };
    std::lock_guard lock(mutex_);
    for (const auto& [application, thread] : written.items()) {
        for (const json& reply : thread.is_array() ? thread : json::array()) {
            if (hasNumber(reply, "id") && reply.value("author", json()).is_object() && reply.contains("comment")) {
                addReply(replies_[application], reply);
            }
        }
    }
    for (const auto& [user, alerts] : kept.items()) {
        json& list = kept_[user] = json::array();
        for (const json& alert : alerts.is_array() ? alerts : json::array()) {
            // The list is newest first, so stopping at kMaxKeptAlerts drops the oldest: of 250
            // saved alerts the first 200 stay.
            if (hasNumber(alert, "id") && hasNumber(alert, "type") && list.size() < kMaxKeptAlerts) {
                list.push_back(alert);
            }
        }
    }
    if (hasNumber(saved, "next_reply_id")) {
        // Takes the larger so that ids already given are not reused: a fresh start at 103 with 110
        // saved continues at 110.
        nextReplyID_ = std::max(nextReplyID_, saved["next_reply_id"].get<long long>());
    }
    if (saved.value("arrivals", json()).is_number_unsigned()) {
        arrived_ = std::max(arrived_, saved["arrivals"].get<std::size_t>());
    }
}

void SampleAlerts::list(const httplib::Request& request, httplib::Response& response,
                        const std::string& viewerID) const {
    const int size = queryNumber(request, "page_size", kAlertPageSize, 1, kMaxAlertPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    json alerts = json::array();
    json kept;
    {
        // Copied so that the lock is gone before resolved asks the posts and the rounds.
        std::lock_guard lock(mutex_);
        kept = kept_.value(viewerID, json::array());
    }
    // The data set's alerts are the sample user's.
    for (const json& alert : viewerID == posts_.sampleUserID() ? alerts_ : json::array()) {
        alerts.push_back(resolved(alert, viewerID));
    }
    for (const json& alert : kept) {
        alerts.push_back(resolved(alert, viewerID));
    }
    for (const json& application : activities_.applicationAlerts(viewerID)) {
        alerts.push_back(application);
    }
    // Wire times sort as their texts.
    std::stable_sort(alerts.begin(), alerts.end(), [](const json& a, const json& b) {
        return text(a.value("create_time", json())) > text(b.value("create_time", json()));
    });
    std::string origin;
    {
        std::lock_guard lock(mutex_);
        origin = origin_;
    }
    answerPage(response, alerts, size, page, [&](int next) {
        return origin + "/activity/alert/?page_size=" + std::to_string(size) + "&page=" + std::to_string(next);
    });
}

void SampleAlerts::approve(httplib::Response& response, long long id, const std::string& viewerID) {
    const int code = activities_.approve(id, viewerID);
    if (code == 200) {
        answerData(response, "ok");
        tellOtherParty(id, viewerID, kApprovalEvent);
    } else if (code == 404) {
        notFound(response);
    } else if (code == SampleActivities::kActivityFull) {
        // The HTTP status stays 200 and only the code tells of the refusal, while the refusals
        // below use the code as the status too.
        refuse(response, 200, code, "the activity is full");
    } else {
        refuse(response, code, code, code == 403 ? "only the author approves" : "not a waiting application");
    }
}

void SampleAlerts::replies(httplib::Response& response, long long id, const std::string& viewerID) const {
    // The application is asked for in the viewer's name, and null ends with 404 before the thread
    // is read. An application without replies gives an empty list.
    if (activities_.applicationAlert(id, viewerID).is_null()) {
        notFound(response);
        return;
    }
    std::lock_guard lock(mutex_);
    answerList(response, replies_.value(std::to_string(id), json::array()));
}

void SampleAlerts::reply(const httplib::Request& request, httplib::Response& response, long long id,
                         const json& caller) {
    const std::optional<std::string> comment = sampleReplyOf(request);
    if (!comment) {
        refuse(response, 400, 400, "a comment is needed");
        return;
    }
    if (activities_.applicationAlert(id, sample::idText(caller)).is_null()) {
        notFound(response);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Adding a reply alters both the thread and the counter, so both places are marked, under
        // the same lock as the change.
        changes_.changed({"replies", std::to_string(id)});
        changes_.changed({"next_reply_id"});
        addReply(replies_[std::to_string(id)], {{"id", nextReplyID_++},
                                                {"author", sample::personOf(caller)},
                                                {"comment", *comment},
                                                {"activity_alert", id},
                                                {"create_time", sample::nowText()}});
    }
    answerData(response, "ok");
    tellOtherParty(id, sample::idText(caller), kReplyEvent);
}

void SampleAlerts::tellOtherParty(long long applicationID, const std::string& actorID, int event) {
    const json application = activities_.applicationAlert(applicationID, actorID);
    if (application.is_null()) {
        return;
    }
    const std::string applicant = sample::idText(application.value("sender", json()));
    // With sender 12 and owner 34, actor 12 leads to 34, and actor 34 leads to 12.
    const std::string other = actorID == applicant ? sample::idText(application.value("owner", json())) : applicant;
    long long recipient = 0;
    // Nobody is told when both parties are the same, or when the id does not start with a number
    // or is too large for a long long.
    if (other == actorID || std::from_chars(other.data(), other.data() + other.size(), recipient).ec != std::errc()) {
        return;
    }
    const json told{{"activity", application.value("activity", json::object())}};
    chat_.deliverToAccount(recipient, sample::eventCarrier(event, told, recipient));
}

void SampleAlerts::addReply(json& thread, json reply) {
    // replies_[id] creates a null for a new application, which becomes an array here so that
    // callers need no check.
    if (!thread.is_array()) {
        thread = json::array();
    }
    thread.push_back(std::move(reply));
    // Index 0 is the oldest: with 200 replies held, the 201st pushes out the first.
    if (thread.size() > kMaxReplies) {
        thread.erase(0);
    }
}

// Runs on the arrivals thread. Entries that addApplication turns down are skipped within one call,
// so a tick is not spent on them.
bool SampleAlerts::arrive() {
    while (true) {
        json entry;
        {
            // Held only to take the entry. An alert raised by addApplication would reach told, and
            // startThread locks this same non-recursive mutex, so keeping it would deadlock.
            std::lock_guard lock(mutex_);
            if (arrived_ >= arriving_.size()) {
                return false;
            }
            // The count moves on before the application is made, so an entry is taken once whether
            // or not it is accepted.
            entry = arriving_[arrived_++];
            changes_.changed({"arrivals"});
        }
        // One that arrived before (in an earlier run) is passed over for the next.
        if (activities_.addApplication(text(entry["activity"]), text(entry["applicant"]),
                                       text(entry.value("comment", json())))) {
            std::lock_guard lock(mutex_);
            // With three entries, taking the last makes arrived_ 3, and 3 < 3 is false, so the
            // clock ends without another wait.
            return arrived_ < arriving_.size();
        }
    }
}

namespace {

// The in-app event of an alert (0 for none) and what it carries: the person, the round or the
// membership it is about, and the activity.
std::pair<int, json> eventOf(const json& alert) {
    // Expects an alert that went through resolved, since value("id") below works only on an
    // object. The sender, sign and create_time are read with the const operator[], so alerts of
    // the types that use them must carry them.
    const json& activity = alert.value("activity", json::object());
    // -1 stands for a missing type, because 0 is kJoinedAlert and would be mistaken for an
    // enrolment.
    switch (alert.value("type", -1)) {
        case kInvitationAlert:
            return {SampleAlerts::kInvitationEvent, {{"inviter", alert["sender"]}, {"activity", activity}}};
        case kJoinedAlert:
        case kQuitAlert:
            return {alert.value("type", -1) == kJoinedAlert ? SampleAlerts::kJoinedEvent : SampleAlerts::kQuitEvent,
                    {{"member",
                      {{"member", alert["sender"]}, {"activity", activity.value("id", json())},
                       {"create_time", alert["create_time"]}}},
                     {"activity", activity}}};
        case kApplicationAlert:
            return {SampleAlerts::kApplicationEvent, {{"user", alert["sender"]}, {"activity", activity}}};
        case kRoundBeganAlert:
            return {SampleAlerts::kRoundBeganEvent, {{"sign", alert["sign"]}, {"activity", activity}}};
        default:
            return {0, json()};
    }
}

}  // namespace

// An application starts a thread and stays out of kept_, since list gets applications from the
// activities. An enrolment is not kept either. Other alerts get a new id and go into the
// recipient's list. Whatever the type, an event follows if eventOf has one.
void SampleAlerts::told(const json& alert, long long recipientID) {
    const std::string recipient = std::to_string(recipientID);
    json shown = alert;
    const int type = alert.value("type", -1);
    if (type == kApplicationAlert) {
        startThread(alert);
    } else if (type != kJoinedAlert) {  // an enrolment is listed from the activity's members
        shown["id"] = activities_.newAlertID();
        std::lock_guard lock(mutex_);
        json& list = kept_[recipient];
        if (!list.is_array()) {
            list = json::array();
        }
        // Inserted at the front, so the last element is the oldest and the one to drop when a
        // 201st comes. The alert is stored unresolved, so each later read sees the current
        // activity and round.
        list.insert(list.begin(), shown);
        if (list.size() > kMaxKeptAlerts) {
            list.erase(list.size() - 1);
        }
        changes_.changed({"alerts", recipient});
    }
    // The lock ended with the block above, as resolved and deliver call into other objects.
    const auto [event, data] = eventOf(resolved(shown, recipient));
    if (event != 0) {
        chat_.deliver(recipientID, sample::eventCarrier(event, data, recipientID));
    }
}

void SampleAlerts::startThread(const json& application) {
    const json& message = application.value("comments", json::object());
    // An application without a message starts no thread, and replies then answers with an empty
    // list.
    if (text(message.value("comment", json())).empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    changes_.changed({"replies", text(application["id"])});
    changes_.changed({"next_reply_id"});
    // The key must equal std::to_string(id), which replies and reply use. The message takes the
    // application's own time, not the current one.
    addReply(replies_[text(application["id"])], {{"id", nextReplyID_++},
                                                 {"author", application["sender"]},
                                                 {"comment", message["comment"]},
                                                 {"activity_alert", application["id"]},
                                                 {"create_time", application["create_time"]}});
}

}  // namespace quelto
