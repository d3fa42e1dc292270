#pragma once
// The sample service's answers, in the real service's envelopes: "meta" with "code", then
// "data"; lists add "count" and "page". Shared by its route files.

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "foundation/JsonText.h"
#include "foundation/NSUUID.h"
#include "sample-service/SampleTimes.h"

namespace quelto::sample {

// A route's work for a signed-in account (the sample user or one signed up here), given its
// profile as the account itself sees it.
using UserHandler = std::function<void(const nlohmann::json& user, const httplib::Request&, httplib::Response&)>;
// Makes a route's handler that runs `UserHandler` for a request of a signed-in account and
// refuses any other.
using UserGuard = std::function<httplib::Server::Handler(UserHandler)>;

inline void answer(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(jsonText(body), "application/json");
}

// The error envelope: meta.code and a detail nobody shows.
inline void refuse(httplib::Response& response, int status, int code, const std::string& detail) {
    answer(response, status,
           nlohmann::json{{"meta", {{"code", code}}}, {"data", {{"detail", detail}}}});
}

// The error envelope in place of an answer the server has already made whole, as the
// post-routing handler sees it: the headers of the body it replaces (its length, encoding and
// range) go with that body, and its own length is set, which nothing sets after that handler.
inline void refuseInstead(httplib::Response& response, int status, int code, const std::string& detail) {
    for (const char* header : {"Content-Length", "Content-Encoding", "Content-Range"}) {
        response.headers.erase(header);
    }
    refuse(response, status, code, detail);
    response.set_header("Content-Length", std::to_string(response.body.size()));
}

inline void answerData(httplib::Response& response, const nlohmann::json& data) {
    nlohmann::json body{{"meta", {{"code", 200}}}};
    if (!data.is_null()) {
        body["data"] = data;
    }
    answer(response, 200, body);
}

// The whole list in one page.
inline void answerList(httplib::Response& response, const nlohmann::json& items) {
    answer(response, 200,
           nlohmann::json{{"count", items.size()},
                          {"meta", {{"code", 200}}},
                          {"page", {{"total_page", 1}}},
                          {"data", items}});
}

// The data of a share link made for the thing of `id`: the page of `shareID` on the service's
// own origin.
inline nlohmann::json shareLink(const nlohmann::json& id, const std::string& origin, const std::string& shareID) {
    return nlohmann::json{{"id", id}, {"share_url", origin + "/share/" + shareID}};
}

// One page (numbered from 1) of `items`, `size` to a page, with the list's count and, when a
// later page exists, its absolute address made by `nextPage` from its number; `extra` adds
// keys of the whole list beside "count".
inline void answerPage(httplib::Response& response, const nlohmann::json& items, int size, int page,
                       const std::function<std::string(int page)>& nextPage,
                       const nlohmann::json& extra = nlohmann::json::object()) {
    const int total = static_cast<int>(items.size());
    const int pages = std::max(1, (total + size - 1) / size);
    nlohmann::json data = nlohmann::json::array();
    for (int i = (page - 1) * size; i < std::min(total, page * size); ++i) {
        data.push_back(items[static_cast<std::size_t>(i)]);
    }
    nlohmann::json paging{{"total_page", pages}};
    if (page < pages) {
        paging["next"] = nextPage(page + 1);
    }
    nlohmann::json body{{"count", total}, {"meta", {{"code", 200}}}, {"page", paging}, {"data", data}};
    body.update(extra);
    answer(response, 200, body);
}

// The in-app event `event` with `data` for the user `receiver`, carried by a chat message as the
// service sends its events: no sender.
inline nlohmann::json eventCarrier(int event, const nlohmann::json& data, long long receiver) {
    const nlohmann::json payload{{"type", 1}, {"action", event}, {"data", data}};
    return nlohmann::json{{"msg_id", NSUUID().UUIDString()},
                          {"type", 0},
                          {"content_type", 4},
                          {"text", jsonText(payload)},
                          {"receiver_id", receiver},
                          {"send_time", nowText()}};
}

inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number query value within its limits, or the default.
inline int queryNumber(const httplib::Request& request, const char* key, int fallback, int low, int high) {
    if (!request.has_param(key)) {
        return fallback;
    }
    const std::string value = request.get_param_value(key);
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), isDecimalDigit)) {
        return fallback;
    }
    return std::clamp(std::stoi(value), low, high);
}

// A whole number given as a JSON integer or as its decimal digits, as the client writes counts
// and ids in bodies; none for anything else.
inline std::optional<long long> integerOf(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return value.get<long long>();
    }
    const std::string digits = value.is_string() ? value.get<std::string>() : "";
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), isDecimalDigit)) {
        return std::nullopt;
    }
    return std::stoll(digits);
}

// A finite number given as a JSON number or as its decimal text ("39.904200", "-0.5"), as the
// client writes coordinates; none for anything else.
inline std::optional<double> decimalOf(const nlohmann::json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    const std::string written = value.is_string() ? value.get<std::string>() : "";
    constexpr std::size_t kLongestDecimal = 32;
    double number = 0;
    if (written.empty() || written.size() > kLongestDecimal) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), number);
    if (error != std::errc() || end != written.data() + written.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

inline void notFound(httplib::Response& response) {
    refuse(response, 404, 404, "not found");
}

// A text, or an integer as its decimal text; "" for anything else.
inline std::string text(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.is_number_integer() ? std::to_string(value.get<long long>()) : "";
}

// A route of `area` for a signed-in account: `step` (a member of the area, const or not) is
// given the request, the answer, the path's first number and the caller's profile.
template <class Area, class Step>
httplib::Server::Handler aboutPath(const UserGuard& signedIn, Area* area, Step step) {
    return signedIn([area, step](const nlohmann::json& caller, const httplib::Request& request,
                                 httplib::Response& response) {
        (area->*step)(request, response, request.matches[1].str(), caller);
    });
}

// The id of a person record as its decimal text; "" for none.
inline std::string idText(const nlohmann::json& person) {
    return person.is_object() ? text(person.value("id", nlohmann::json())) : "";
}

// What others see of an account's profile where it stands as an author, a member or an
// applicant: its id, name, picture and the like, never its number, birthday or sign-in.
inline nlohmann::json personOf(const nlohmann::json& profile) {
    nlohmann::json person = nlohmann::json::object();
    for (const char* key : {"id", "nickname", "icon_url", "gender", "role"}) {
        if (profile.is_object() && profile.contains(key)) {
            person[key] = profile[key];
        }
    }
    return person;
}

}  // namespace quelto::sample
