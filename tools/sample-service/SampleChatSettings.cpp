/*
 * Serves and changes a list of friend records held in memory as JSON. Both handlers walk that list
 * from front to back under the same mutex, so a listing sees a record either before or after a
 * change to its mute flag. A change is made in the stored record itself, and later listings show
 * it. Callers of the newcomer kind never reach the list: they are answered with an empty list or a
 * 404.
 */
#include "sample-service/SampleChatSettings.h"

#include <string>

#include "sample-service/SampleEnvelopes.h"

namespace quelto {

using json = nlohmann::json;

namespace {

constexpr int kBadBody = 400;

}  // namespace

SampleChatSettings::SampleChatSettings(json friends) : friends_(std::move(friends)) {}

void SampleChatSettings::route(httplib::Server& server, const Guard& signedIn) {
    server.Get("/friend/", signedIn([this](const auto& request, auto& response) { listFriends(request, response); },
                                    [](const auto&, auto& response) { sample::answerList(response, json::array()); }));
    server.Patch(R"(/friend/(\d+)/)",
                 signedIn([this](const auto& request, auto& response) { muteFriend(request, response); },
                          [](const auto&, auto& response) { sample::notFound(response); }));
}

void SampleChatSettings::listFriends(const httplib::Request& request, httplib::Response& response) {
    // The status is compared as text, so the stored value and the query parameter need no common
    // JSON type.
    const std::string status = request.has_param("status") ? request.get_param_value("status") : "0";
    json listed = json::array();
    std::lock_guard lock(mutex_);
    for (const json& record : friends_) {
        if (sample::text(record.value("status", json())) == status) {
            listed.push_back(record);
        }
    }
    sample::answerList(response, listed);
}

void SampleChatSettings::muteFriend(const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    // The checks run in this order because looking up a key needs an object that has it. A string
    // such as "true" is refused, since the value is stored as it came.
    if (!body.is_object() || !body.contains("disturb_mode") || !body["disturb_mode"].is_boolean()) {
        sample::refuse(response, kBadBody, kBadBody, "disturb_mode must be true or false");
        return;
    }
    const std::string userID = request.matches[1].str();
    std::lock_guard lock(mutex_);
    for (json& record : friends_) {
        const json& user = record.value("friend", json());
        // A user whose record has a status other than 0 falls through to the 404, just like an
        // unknown id.
        if (user.is_object() && sample::text(user.value("id", json())) == userID &&
            sample::text(record.value("status", json())) == "0") {
            record["disturb_mode"] = body["disturb_mode"];
            sample::answerData(response, record);
            return;
        }
    }
    sample::notFound(response);
}

}  // namespace quelto
