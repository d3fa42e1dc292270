#include "sample-service/SampleFriends.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SamplePeople.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

using json = nlohmann::json;

namespace {

constexpr int kBadBody = 400;
constexpr int kFriends = 0;
constexpr int kAskedByMe = 2;
constexpr int kStranger = 4;

json readFriendsFile(const std::filesystem::path& file) {
    const std::optional<std::string> text = FileManager::readFile(file);
    const json data = text ? parseJsonText(*text) : json(json::value_t::discarded);
    const bool complete = data.is_object() && data.contains("phones") && data["phones"].is_object() &&
                          data.contains("requests") && data["requests"].is_array();
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a friends data set");
    }
    return data;
}

std::string statusOf(const json& record) {
    return sample::text(record.value("status", json()));
}

// The user id a body names under "friend", as its decimal text; "" when it names none.
std::string friendOf(const json& body) {
    return body.is_object() ? sample::text(body.value("friend", json())) : "";
}

}  // namespace

SampleFriends::SampleFriends(const std::filesystem::path& file, json friends, const SamplePeople& people,
                             const SamplePosts& posts)
    : people_(people), posts_(posts), friends_(std::move(friends)) {
    const json extra = readFriendsFile(file);
    for (const auto& [phone, id] : extra["phones"].items()) {
        phones_[phone] = sample::text(id);
    }
    for (const json& request : extra["requests"]) {
        friends_.push_back(request);
    }
}

json SampleFriends::saved() {
    std::lock_guard lock(mutex_);
    return {{"records", friends_}};
}

void SampleFriends::restore(const json& saved) {
    const json records = saved.is_object() ? saved.value("records", json()) : json();
    if (!records.is_array()) {
        return;
    }
    // Only records that name their person: the others could not be listed or found again.
    json kept = json::array();
    for (const json& record : records) {
        const json user = record.is_object() ? record.value("friend", json()) : json();
        if (user.is_object() && !sample::text(user.value("id", json())).empty() && !statusOf(record).empty()) {
            kept.push_back(record);
        }
    }
    std::lock_guard lock(mutex_);
    friends_ = std::move(kept);
}

void SampleFriends::route(httplib::Server& server, const Guard& signedIn) {
    const auto mine = [this, &signedIn](void (SampleFriends::*handler)(const httplib::Request&, httplib::Response&)) {
        return signedIn([this, handler](const auto& request, auto& response) { (this->*handler)(request, response); },
                        [](const auto&, auto& response) { sample::notFound(response); });
    };
    server.Get("/friend/", signedIn([this](const auto& request, auto& response) { listFriends(request, response); },
                                    [](const auto&, auto& response) { sample::answerList(response, json::array()); }));
    server.Get("/account/user/search/",
               signedIn([this](const auto& request, auto& response) { search(request, response); },
                        [](const auto&, auto& response) { sample::answerList(response, json::array()); }));
    server.Patch(R"(/friend/(\d+)/)", mine(&SampleFriends::changeFriend));
    server.Delete(R"(/friend/(\d+)/)", mine(&SampleFriends::deleteFriend));
    server.Post("/friend/", mine(&SampleFriends::invite));
    server.Post("/friend/approve/", mine(&SampleFriends::approve));
    server.Post("/friend/import/",
                signedIn([this](const auto& request, auto& response) { importContacts(request, response); },
                         [](const auto&, auto& response) { sample::answerData(response, json::array()); }));
}

json* SampleFriends::recordOf(const std::string& userID) {
    for (json& record : friends_) {
        const json& user = record.value("friend", json());
        if (user.is_object() && sample::text(user.value("id", json())) == userID) {
            return &record;
        }
    }
    return nullptr;
}

void SampleFriends::listFriends(const httplib::Request& request, httplib::Response& response) {
    const std::string status = request.has_param("status") ? request.get_param_value("status") : "0";
    json listed = json::array();
    std::lock_guard lock(mutex_);
    for (const json& record : friends_) {
        if (statusOf(record) == status) {
            listed.push_back(record);
            listed.back()["friend"] = posts_.withAvatar(record.value("friend", json()));
        }
    }
    sample::answerList(response, listed);
}

void SampleFriends::changeFriend(const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const bool mute = body.is_object() && body.contains("disturb_mode");
    const bool alias = body.is_object() && body.contains("alias");
    if ((!mute && !alias) || (mute && !body["disturb_mode"].is_boolean()) || (alias && !body["alias"].is_string())) {
        sample::refuse(response, kBadBody, kBadBody, "disturb_mode must be true or false, alias a text");
        return;
    }
    std::lock_guard lock(mutex_);
    json* record = recordOf(request.matches[1].str());
    if (!record || statusOf(*record) != std::to_string(kFriends)) {
        sample::notFound(response);
        return;
    }
    if (mute) {
        (*record)["disturb_mode"] = body["disturb_mode"];
    }
    if (alias) {
        (*record)["alias"] = body["alias"];
    }
    sample::answerData(response, *record);
}

void SampleFriends::deleteFriend(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    json* record = recordOf(request.matches[1].str());
    if (!record || statusOf(*record) != std::to_string(kFriends)) {
        sample::notFound(response);
        return;
    }
    friends_.erase(friends_.begin() + (record - &friends_[0]));
    sample::answerData(response, json());
}

void SampleFriends::invite(const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const std::string userID = friendOf(body);
    if (userID.empty() || !body.value("comment", json("")).is_string()) {
        sample::refuse(response, kBadBody, kBadBody, "friend must name a user, comment be a text");
        return;
    }
    const std::optional<json> person = people_.profile(userID);
    if (!person) {
        sample::notFound(response);
        return;
    }
    std::lock_guard lock(mutex_);
    if (const json* record = recordOf(userID)) {
        sample::answerData(response, *record);
        return;
    }
    long long nextID = 1;
    for (const json& record : friends_) {
        nextID = std::max(nextID, record.value("id", 0LL) + 1);
    }
    json asked = *person;
    asked["friend_status"] = kAskedByMe;
    friends_.push_back(json{{"id", nextID},
                            {"status", kAskedByMe},
                            {"comment", body.value("comment", "")},
                            {"create_time", "2026-12-02T09:00:00"},
                            {"friend", asked}});
    sample::answerData(response, friends_.back());
}

void SampleFriends::approve(const httplib::Request& request, httplib::Response& response) {
    const std::string userID = friendOf(parseJsonText(request.body));
    if (userID.empty()) {
        sample::refuse(response, kBadBody, kBadBody, "friend must name a user");
        return;
    }
    std::lock_guard lock(mutex_);
    json* record = recordOf(userID);
    if (!record || statusOf(*record) != "1") {
        sample::notFound(response);
        return;
    }
    (*record)["status"] = kFriends;
    (*record)["friend"]["friend_status"] = kFriends;
    sample::answerData(response, *record);
}

json SampleFriends::personWithRelation(const std::string& phone) {
    const auto registered = phones_.find(phone);
    if (registered == phones_.end()) {
        return nullptr;
    }
    std::optional<json> person = people_.profile(registered->second);
    if (!person) {
        return nullptr;
    }
    const json* record = recordOf(registered->second);
    (*person)["friend_status"] = record ? record->value("status", kStranger) : kStranger;
    (*person)["phone_account"] = phone;
    return *person;
}

void SampleFriends::search(const httplib::Request& request, httplib::Response& response) {
    const std::string keyword = request.has_param("keyword") ? request.get_param_value("keyword") : "";
    json found = json::array();
    std::lock_guard lock(mutex_);
    if (json person = personWithRelation(keyword); !person.is_null()) {
        found.push_back(std::move(person));
    }
    sample::answerList(response, found);
}

void SampleFriends::importContacts(const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    if (!body.is_object() || !body.contains("accounts") || !body["accounts"].is_array()) {
        sample::refuse(response, kBadBody, kBadBody, "accounts must be a list");
        return;
    }
    json matches = json::array();
    std::lock_guard lock(mutex_);
    for (const json& account : body["accounts"]) {
        const json phone = account.is_object() ? account.value("phone_account", json()) : json();
        json person = phone.is_string() ? personWithRelation(phone.get<std::string>()) : json();
        if (person.is_null()) {
            continue;
        }
        const json name = account.value("name", json(""));
        matches.push_back({{"status", person["friend_status"]},
                           {"phone_name", name.is_string() ? name : json("")},
                           {"friend", std::move(person)}});
    }
    sample::answerData(response, matches);
}

}  // namespace quelto
