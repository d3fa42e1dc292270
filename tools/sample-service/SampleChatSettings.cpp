#include "sample-service/SampleChatSettings.h"

#include <cctype>
#include <string>

#include "sample-service/SampleEnvelopes.h"

namespace quelto {

using json = nlohmann::json;

namespace {

constexpr int kBadBody = 400;

bool isClockTime(const json& value) {
    const std::string text = value.is_string() ? value.get<std::string>() : "";
    return text.size() == 5 && text[2] == ':' && std::isdigit(static_cast<unsigned char>(text[0])) &&
           std::isdigit(static_cast<unsigned char>(text[1])) && std::isdigit(static_cast<unsigned char>(text[3])) &&
           std::isdigit(static_cast<unsigned char>(text[4]));
}

}  // namespace

SampleChatSettings::SampleChatSettings(json friends, json setting)
    : friends_(std::move(friends)), setting_(setting), sampleSetting_(std::move(setting)) {}

void SampleChatSettings::route(httplib::Server& server, const Guard& signedIn) {
    server.Get("/friend/", signedIn([this](const auto& request, auto& response) { listFriends(request, response); },
                                    [](const auto&, auto& response) { sample::answerList(response, json::array()); }));
    server.Patch(R"(/friend/(\d+)/)",
                 signedIn([this](const auto& request, auto& response) { muteFriend(request, response); },
                          [](const auto&, auto& response) { sample::notFound(response); }));
    server.Get("/setting/", signedIn(
                                [this](const auto&, auto& response) {
                                    std::lock_guard lock(mutex_);
                                    sample::answerData(response, setting_);
                                },
                                [this](const auto&, auto& response) { sample::answerData(response, sampleSetting_); }));
    server.Put("/setting/", signedIn(
                                [this](const auto& request, auto& response) {
                                    std::lock_guard lock(mutex_);
                                    const auto changed = changedSetting(setting_, parseJsonText(request.body));
                                    if (!changed) {
                                        sample::refuse(response, kBadBody, kBadBody, "the settings do not fit");
                                        return;
                                    }
                                    setting_ = *changed;
                                    sample::answerData(response, setting_);
                                },
                                [this](const auto& request, auto& response) {
                                    const auto changed = changedSetting(sampleSetting_, parseJsonText(request.body));
                                    changed ? sample::answerData(response, *changed)
                                            : sample::refuse(response, kBadBody, kBadBody, "the settings do not fit");
                                }));
}

void SampleChatSettings::listFriends(const httplib::Request& request, httplib::Response& response) {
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
    if (!body.is_object() || !body.contains("disturb_mode") || !body["disturb_mode"].is_boolean()) {
        sample::refuse(response, kBadBody, kBadBody, "disturb_mode must be true or false");
        return;
    }
    const std::string userID = request.matches[1].str();
    std::lock_guard lock(mutex_);
    for (json& record : friends_) {
        const json& user = record.value("friend", json());
        if (user.is_object() && sample::text(user.value("id", json())) == userID &&
            sample::text(record.value("status", json())) == "0") {
            record["disturb_mode"] = body["disturb_mode"];
            sample::answerData(response, record);
            return;
        }
    }
    sample::notFound(response);
}

std::optional<json> SampleChatSettings::changedSetting(json setting, const json& body) {
    if (!body.is_object() || body.empty()) {
        return std::nullopt;
    }
    for (const auto& [key, value] : body.items()) {
        const bool flag = (key == "out_app" || key == "disturb_mode") && value.is_boolean();
        const bool time = (key == "no_alert_start" || key == "no_alert_end") && isClockTime(value);
        if (!flag && !time) {
            return std::nullopt;
        }
        setting[key] = value;
    }
    return setting;
}

}  // namespace quelto
