#include "sample-service/SamplePeople.h"

#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

namespace {

using nlohmann::json;

json readPeopleFile(const std::filesystem::path& file) {
    const std::optional<std::string> text = FileManager::readFile(file);
    const json data = text ? parseJsonText(*text) : json(json::value_t::discarded);
    const bool complete = data.is_object() && data.contains("profiles") && data["profiles"].is_object() &&
                          data.contains("others") && data["others"].is_array();
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a people data set");
    }
    return data;
}

}  // namespace

SamplePeople::SamplePeople(const std::filesystem::path& file, const json& dataSet, const SamplePosts& posts)
    : posts_(posts) {
    const json extra = readPeopleFile(file);
    sampleUserID_ = sample::text(dataSet.value("profile", json()).value("id", json()));
    const auto add = [this](const json& person) {
        if (person.is_object() && person.contains("id")) {
            people_[sample::text(person["id"])] = person;
        }
    };
    add(dataSet.value("profile", json()));
    for (const json& record : dataSet.value("friends", json::array())) {
        add(record.value("friend", json()));
    }
    for (const json& account : dataSet.value("official_accounts", json::array())) {
        add(account);
    }
    for (const json& person : extra["others"]) {
        add(person);
    }
    for (const auto& [id, fields] : extra["profiles"].items()) {
        if (people_.contains(id) && fields.is_object()) {
            people_[id].update(fields);
        }
    }
}

std::optional<json> SamplePeople::profile(const std::string& id) const {
    std::optional<json> person;
    {
        std::lock_guard lock(mutex_);
        const auto found = people_.find(id);
        if (found == people_.end()) {
            return std::nullopt;
        }
        person = found->second;
    }
    return posts_.withAvatar(std::move(*person));
}

json SamplePeople::saved() const {
    std::lock_guard lock(mutex_);
    json follows = json::object();
    for (const auto& [id, person] : people_) {
        if (person.contains("followed")) {
            follows[id] = {{"followed", person["followed"]}, {"follower_count", person.value("follower_count", json(0))}};
        }
    }
    return {{"follows", std::move(follows)}};
}

void SamplePeople::restore(const json& saved) {
    const json follows = saved.is_object() ? saved.value("follows", json::object()) : json::object();
    if (!follows.is_object()) {
        return;
    }
    std::lock_guard lock(mutex_);
    for (const auto& [id, state] : follows.items()) {
        const auto found = people_.find(id);
        if (found == people_.end() || !state.is_object() || !state.value("followed", json()).is_boolean() ||
            !state.value("follower_count", json()).is_number_unsigned()) {
            continue;
        }
        found->second["followed"] = state["followed"];
        found->second["follower_count"] = state["follower_count"];
    }
}

void SamplePeople::route(httplib::Server& server, const Guard& signedIn) {
    server.Get("/account/user/profile/", signedIn([this](const json& me, const auto& request, auto& response) {
                   answerProfile(me, request, response);
               }));
    server.Post(R"(/account/user/(\d+)/follow/)", signedIn([this](const json&, const auto& request, auto& response) {
                    follow(request.matches[1].str(), true, response);
                }));
    server.Delete(R"(/account/user/(\d+)/follow/)", signedIn([this](const json&, const auto& request, auto& response) {
                      follow(request.matches[1].str(), false, response);
                  }));
}

// An account signed up while the service runs has only the profile it was given (its id may
// be another person's of the data set).
void SamplePeople::answerProfile(const json& me, const httplib::Request& request, httplib::Response& response) const {
    const std::string myID = sample::text(me.value("id", json()));
    const std::string id = request.has_param("user_id") ? request.get_param_value("user_id") : myID;
    if (id == myID && myID != sampleUserID_) {
        sample::answerData(response, me);
        return;
    }
    if (id == myID) {
        // The data set's extras, under what the user has changed since.
        json own = profile(id).value_or(json::object());
        own.update(me);
        sample::answerData(response, own);
        return;
    }
    const std::optional<json> person = profile(id);
    person ? sample::answerData(response, *person) : sample::notFound(response);
}

void SamplePeople::follow(const std::string& id, bool followed, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const auto found = people_.find(id);
    if (found == people_.end() || sample::text(found->second.value("role", json())) != "1") {
        sample::notFound(response);
        return;
    }
    json& account = found->second;
    const bool was = account.value("followed", false);
    const long long fans = account.value("follower_count", 0LL);
    if (was != followed) {
        account["follower_count"] = followed ? fans + 1 : (fans > 0 ? fans - 1 : 0);
    }
    account["followed"] = followed;
    sample::answerData(response, json());
}

}  // namespace quelto
