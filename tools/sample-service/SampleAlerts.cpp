#include "sample-service/SampleAlerts.h"

#include <algorithm>
#include <stdexcept>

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
constexpr std::size_t kMaxReplyBytes = 4000;

json readAlerts(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    const json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    const auto has = [&](const char* key, bool (json::*kind)() const noexcept) {
        return data.contains(key) && (data[key].*kind)();
    };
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

SampleAlerts::SampleAlerts(const std::filesystem::path& file, const SamplePosts& posts, SampleActivities& activities,
                           const SampleCheckIns& checkIns, SampleChat& chat, std::chrono::system_clock::time_point now)
    : posts_(posts), activities_(activities), chat_(chat) {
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
            entry["id"] = nextReplyID_++;
            entry["activity_alert"] = std::stoll(application);
            entry["create_time"] = sample::resolveTime(text(entry.value("create_time", json())), now);
            replies_[application].push_back(std::move(entry));
        }
    }
    for (const json& entry : data["arriving"]) {
        checkPerson(entry, "applicant");
        checkActivity(entry);
        arriving_.push_back(entry);
    }
    activities_.setApplicationHandler([this](const json& alert, long long authorID) { tellAuthor(alert, authorID); });
}

void SampleAlerts::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(replies_, origin);
    if (!arriving_.empty()) {
        arrivals_.start([this] { return arrive(); });
    }
}

void SampleAlerts::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    using Request = httplib::Request;
    using Response = httplib::Response;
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

json SampleAlerts::resolved(json alert) const {
    for (const char* key : {"sender", "owner"}) {
        if (alert.contains(key)) {
            alert[key] = personOf(alert[key]);
        }
    }
    if (alert.contains("activity")) {
        alert["activity"] = posts_.post(text(alert["activity"]), posts_.sampleUserID()).value_or(json::object());
    }
    return alert;
}

void SampleAlerts::list(const httplib::Request& request, httplib::Response& response,
                        const std::string& viewerID) const {
    const int size = queryNumber(request, "page_size", kAlertPageSize, 1, kMaxAlertPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    json alerts = json::array();
    // The data set's alerts are the sample user's.
    for (const json& alert : viewerID == posts_.sampleUserID() ? alerts_ : json::array()) {
        alerts.push_back(resolved(alert));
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
    } else if (code == 404) {
        notFound(response);
    } else {
        refuse(response, code, code, code == 403 ? "only the author approves" : "not a waiting application");
    }
}

void SampleAlerts::replies(httplib::Response& response, long long id, const std::string& viewerID) const {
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
    std::lock_guard lock(mutex_);
    json& kept = replies_[std::to_string(id)];
    kept.push_back({{"id", nextReplyID_++},
                    {"author", sample::personOf(caller)},
                    {"comment", *comment},
                    {"activity_alert", id},
                    {"create_time", sample::nowText()}});
    if (kept.size() > kMaxReplies) {
        kept.erase(0);
    }
    answerData(response, "ok");
}

bool SampleAlerts::arrive() {
    while (true) {
        json entry;
        {
            std::lock_guard lock(mutex_);
            if (arrived_ >= arriving_.size()) {
                return false;
            }
            entry = arriving_[arrived_++];
        }
        // One that arrived before (in an earlier run) is passed over for the next.
        if (activities_.addApplication(text(entry["activity"]), text(entry["applicant"]),
                                       text(entry.value("comment", json())))) {
            std::lock_guard lock(mutex_);
            return arrived_ < arriving_.size();
        }
    }
}

void SampleAlerts::tellAuthor(const json& alert, long long authorID) {
    const json event{{"user", alert["sender"]}, {"activity", alert["activity"]}};
    chat_.deliver(authorID, sample::eventCarrier(kApplicationEvent, event, authorID));
}

}  // namespace quelto
