/*
 * Keeps, per account, a list of records about other people, told apart by status, and answers the
 * friend, search and contact import requests from it. A request between two accounts is held
 * twice, once in either list, so inviting, approving and deleting deal with both sides. Handlers
 * use records_ under mutex_, name a changed list through changedRecords(), and tell the other
 * account by chat after the lock is released. The constructor fills the sample user's list from
 * the data set, and restore() puts saved lists in place.
 */
#include "sample-service/SampleFriends.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleChat.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SamplePeople.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

using json = nlohmann::json;

namespace {

constexpr int kBadBody = 400;
// The status as the list's owner sees it: one request is kAskedByMe on the asker's side and
// kAskedMe on the other. kStranger goes into answers about people without a record.
constexpr int kFriends = 0;
constexpr int kAskedMe = 1;
constexpr int kAskedByMe = 2;
constexpr int kStranger = 4;
// The in-app events of a friend request and of its approval, to the account concerned.
constexpr int kRequestEvent = 101;
constexpr int kAnswerEvent = 102;
constexpr int kEndedEvent = 103;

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

// A status written as 0 or "0" gives the same text, ready to compare with a query value; a missing
// one gives "".
std::string statusOf(const json& record) {
    return sample::text(record.value("status", json()));
}

// The user id a body names under "friend", as its decimal text; "" when it names none.
std::string friendOf(const json& body) {
    return body.is_object() ? sample::text(body.value("friend", json())) : "";
}

}  // namespace

SampleFriends::SampleFriends(const std::filesystem::path& file, json friends, const SamplePeople& people,
                             const SamplePosts& posts, SampleChat& chat)
    : people_(people), posts_(posts), chat_(chat), sampleUserID_(posts.sampleUserID()) {
    const json extra = readFriendsFile(file);
    for (const auto& [phone, id] : extra["phones"].items()) {
        phones_[phone] = sample::text(id);
    }
    // Friends and open requests share this list and are told apart by status alone.
    json& mine = records_[sampleUserID_] = std::move(friends);
    for (const json& request : extra["requests"]) {
        mine.push_back(request);
    }
}

// The callbacks may be unset, so they are tested before use. Without isAccount, invite() writes no
// record for the other side; without withPhone, phones are looked up in phones_ alone.
void SampleFriends::setAccounts(Accounts accounts) {
    std::lock_guard lock(mutex_);
    accounts_ = std::move(accounts);
}

// The sample user's list goes under "records", the others under "others" by user id;
// changedRecords() and savedAt() use the same places.
json SampleFriends::saved() {
    std::lock_guard lock(mutex_);
    json others = json::object();
    for (const auto& [user, records] : records_) {
        if (user != sampleUserID_) {
            others[user] = records;
        }
    }
    return {{"records", records_[sampleUserID_]}, {"others", std::move(others)}};
}

std::optional<json> SampleFriends::savedAt(const json& place) {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    const auto records = records_.find(path.at(0) == "records" ? sampleUserID_ : path.at(1));
    return records == records_.end() ? std::nullopt : std::optional(records->second);
}

// The owner's whole list is the unit of change, so savedAt() returns all of it even when one
// record was altered.
void SampleFriends::changedRecords(const std::string& ownerID) {
    ownerID == sampleUserID_ ? changes_.changed({"records"}) : changes_.changed({"others", ownerID});
}

void SampleFriends::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    // Only records that name their person: the others could not be listed or found again.
    const auto whole = [](const json& records) {
        json kept = json::array();
        for (const json& record : records.is_array() ? records : json::array()) {
            const json user = record.is_object() ? record.value("friend", json()) : json();
            if (!sample::idText(user).empty() && !statusOf(record).empty()) {
                kept.push_back(record);
            }
        }
        return kept;
    };
    std::lock_guard lock(mutex_);
    if (saved.value("records", json()).is_array()) {
        // The saved list replaces the loaded one instead of joining it: saved() writes the data
        // set's friends too, and they would appear twice.
        records_[sampleUserID_] = whole(saved["records"]);
    }
    json others = saved.value("others", json::object());
    if (!others.is_object()) {
        others = json::object();
    }
    for (const auto& [user, records] : others.items()) {
        if (user != sampleUserID_) {
            records_[user] = whole(records);
        }
    }
}

// Turns a member function into a route handler, reducing the caller's profile to its id text, the
// key of records_. The handler captures this, so the object must outlive it.
sample::UserHandler SampleFriends::byCaller(void (SampleFriends::*handler)(const std::string&, const Request&,
                                                                           Response&)) {
    return [this, handler](const json& caller, const Request& request, Response& response) {
        (this->*handler)(sample::idText(caller), request, response);
    };
}

// In the two numbered paths the digits are the other person's user id, not the id of a record.
void SampleFriends::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    server.Get("/friend/", signedIn(byCaller(&SampleFriends::listFriends)));
    server.Get("/account/user/search/", signedIn(byCaller(&SampleFriends::search)));
    server.Patch(R"(/friend/(\d+)/)", signedIn(byCaller(&SampleFriends::changeFriend)));
    server.Delete(R"(/friend/(\d+)/)", signedIn(byCaller(&SampleFriends::deleteFriend)));
    server.Post("/friend/", signedIn(byCaller(&SampleFriends::invite)));
    server.Post("/friend/approve/", signedIn(byCaller(&SampleFriends::approve)));
    server.Post("/friend/import/", signedIn(byCaller(&SampleFriends::importContacts)));
}

// The pointer leads into the owner's list, so it holds only under the lock and until that list
// gains or loses a record. Null means no list or no such person in it.
json* SampleFriends::recordOf(const std::string& ownerID, const std::string& userID) {
    const auto owner = records_.find(ownerID);
    if (owner == records_.end()) {
        return nullptr;
    }
    for (json& record : owner->second) {
        if (sample::idText(record.value("friend", json())) == userID) {
            return &record;
        }
    }
    return nullptr;
}

// The new id is one above the highest in all lists together: 3 in one list and 8 in another give
// 9, no records give 1. The returned reference holds until the owner's list changes again.
json& SampleFriends::addRecord(const std::string& ownerID, const std::string& userID, int status,
                               const json& comment) {
    long long nextID = 1;
    for (const auto& [owner, records] : records_) {
        for (const json& record : records) {
            nextID = std::max(nextID, record.value("id", 0LL) + 1);
        }
    }
    json person = sample::personOf(people_.profile(userID).value_or(json{{"id", std::stoll(userID)}}));
    person["friend_status"] = status;
    json& records = records_[ownerID];
    if (!records.is_array()) {
        records = json::array();
    }
    records.push_back(json{{"id", nextID},
                           {"status", status},
                           {"comment", comment},
                           {"create_time", sample::nowText()},
                           {"friend", std::move(person)}});
    changedRecords(ownerID);
    return records.back();
}

void SampleFriends::listFriends(const std::string& callerID, const Request& request, Response& response) {
    // Without a status the caller gets friends, "0" being kFriends as text.
    const std::string status = request.has_param("status") ? request.get_param_value("status") : "0";
    json listed = json::array();
    std::lock_guard lock(mutex_);
    const auto records = records_.find(callerID);
    for (const json& record : records == records_.end() ? json::array() : records->second) {
        if (statusOf(record) == status) {
            listed.push_back(record);
            // The avatar goes into the copy being sent; the stored record stays as it was.
            listed.back()["friend"] = posts_.withAvatar(record.value("friend", json()));
        }
    }
    sample::answerList(response, listed);
}

void SampleFriends::changeFriend(const std::string& callerID, const Request& request, Response& response) {
    const json body = parseJsonText(request.body);
    const bool mute = body.is_object() && body.contains("disturb_mode");
    const bool alias = body.is_object() && body.contains("alias");
    // Both values are checked before either is written, so a body with one good and one bad value
    // changes nothing.
    if ((!mute && !alias) || (mute && !body["disturb_mode"].is_boolean()) || (alias && !body["alias"].is_string())) {
        sample::refuse(response, kBadBody, kBadBody, "disturb_mode must be true or false, alias a text");
        return;
    }
    std::lock_guard lock(mutex_);
    json* record = recordOf(callerID, request.matches[1].str());
    // An open request counts as not found here, so it cannot be muted or given an alias.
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
    changedRecords(callerID);
    sample::answerData(response, *record);
}

void SampleFriends::deleteFriend(const std::string& callerID, const Request& request, Response& response) {
    const std::string userID = request.matches[1].str();
    // Stays null unless the other person is an account with a record of its own; tellAccount()
    // then sends nothing.
    json told;
    {
        std::lock_guard lock(mutex_);
        json* record = recordOf(callerID, userID);
        if (!record || statusOf(*record) != std::to_string(kFriends)) {
            sample::notFound(response);
            return;
        }
        // The friendship ends for both; the other account hears of it with the record it kept.
        for (const auto& [owner, other] : {std::pair{callerID, userID}, std::pair{userID, callerID}}) {
            if (json* ended = recordOf(owner, other)) {
                if (owner == userID && accounts_.isAccount && accounts_.isAccount(userID)) {
                    told = *ended;
                }
                json& records = records_[owner];
                // The elements of a JSON array lie side by side, so the pointer minus the address
                // of the first is the index: the third record gives 2.
                records.erase(records.begin() + (ended - &records[0]));
                changedRecords(owner);
            }
        }
        sample::answerData(response, json());
    }
    tellAccount(userID, kEndedEvent, told);
}

void SampleFriends::invite(const std::string& callerID, const Request& request, Response& response) {
    const json body = parseJsonText(request.body);
    const std::string userID = friendOf(body);
    // A missing comment counts as an empty one, while a number or null in its place is refused.
    const json comment = body.is_object() ? body.value("comment", json("")) : json();
    if (userID.empty() || userID == callerID || !comment.is_string()) {
        sample::refuse(response, kBadBody, kBadBody, "friend must name another user, comment be a text");
        return;
    }
    if (!people_.profile(userID)) {
        sample::notFound(response);
        return;
    }
    json told;
    {
        std::lock_guard lock(mutex_);
        // An existing record is sent back whatever its status, so asking twice adds nothing, and
        // asking someone who has already asked the caller does not approve that request.
        if (const json* record = recordOf(callerID, userID)) {
            sample::answerData(response, *record);
            return;
        }
        sample::answerData(response, addRecord(callerID, userID, kAskedByMe, comment));
        if (accounts_.isAccount && accounts_.isAccount(userID)) {
            told = addRecord(userID, callerID, kAskedMe, comment);
        }
    }
    tellAccount(userID, kRequestEvent, told);
}

void SampleFriends::approve(const std::string& callerID, const Request& request, Response& response) {
    const std::string userID = friendOf(parseJsonText(request.body));
    if (userID.empty()) {
        sample::refuse(response, kBadBody, kBadBody, "friend must name a user");
        return;
    }
    json told;
    {
        std::lock_guard lock(mutex_);
        json* record = recordOf(callerID, userID);
        // The caller must be the one who was asked: the asker's own record is kAskedByMe and fails
        // this test.
        if (!record || statusOf(*record) != std::to_string(kAskedMe)) {
            sample::notFound(response);
            return;
        }
        (*record)["status"] = kFriends;
        (*record)["friend"]["friend_status"] = kFriends;
        changedRecords(callerID);
        sample::answerData(response, *record);
        // The one who asked is a friend now too.
        if (json* asking = recordOf(userID, callerID); asking && statusOf(*asking) == std::to_string(kAskedByMe)) {
            (*asking)["status"] = kFriends;
            (*asking)["friend"]["friend_status"] = kFriends;
            changedRecords(userID);
            // Copied after the status change, so the asker receives the record as it now stands.
            // Without a waiting record on that side, no event goes out.
            told = json{{"approved", 1}, {"friend", *asking}};
        }
    }
    tellAccount(userID, kAnswerEvent, told);
}

// A null value means there is nobody to tell. Callers release mutex_ before coming here, so the
// chat delivers without it being held.
void SampleFriends::tellAccount(const std::string& userID, int event, const json& told) {
    if (!told.is_null()) {
        const long long account = std::stoll(userID);
        chat_.deliver(account, sample::eventCarrier(event, told, account));
    }
}

// An account with that phone wins over the data set's entry. The caller must hold the lock, as
// records_ is read; null means no profile was found.
json SampleFriends::personWithRelation(const std::string& callerID, const std::string& phone) {
    std::optional<std::string> registered = accounts_.withPhone ? accounts_.withPhone(phone) : std::nullopt;
    if (!registered && phones_.contains(phone)) {
        registered = phones_[phone];
    }
    std::optional<json> person = registered ? people_.profile(*registered) : std::nullopt;
    if (!person) {
        return nullptr;
    }
    json found = sample::personOf(*person);
    if (person->contains("description")) {
        found["description"] = (*person)["description"];
    }
    const json* record = recordOf(callerID, *registered);
    found["friend_status"] = record ? record->value("status", kStranger) : kStranger;
    found["phone_account"] = phone;
    return found;
}

void SampleFriends::search(const std::string& callerID, const Request& request, Response& response) {
    const std::string keyword = request.has_param("keyword") ? request.get_param_value("keyword") : "";
    json found = json::array();
    std::lock_guard lock(mutex_);
    // The keyword is looked up as one phone, so the list holds one person or none; an unknown
    // phone gets an empty list, not 404.
    if (json person = personWithRelation(callerID, keyword); !person.is_null()) {
        found.push_back(std::move(person));
    }
    sample::answerList(response, found);
}

void SampleFriends::importContacts(const std::string& callerID, const Request& request, Response& response) {
    const json body = parseJsonText(request.body);
    if (!body.is_object() || !body.contains("accounts") || !body["accounts"].is_array()) {
        sample::refuse(response, kBadBody, kBadBody, "accounts must be a list");
        return;
    }
    json matches = json::array();
    std::lock_guard lock(mutex_);
    for (const json& account : body["accounts"]) {
        const json phone = account.is_object() ? account.value("phone_account", json()) : json();
        // Entries without a phone text or a known person are left out, so the answer can be
        // shorter than the list sent.
        json person = phone.is_string() ? personWithRelation(callerID, phone.get<std::string>()) : json();
        if (person.is_null()) {
            continue;
        }
        const json name = account.value("name", json(""));
        // Braced lists are evaluated from left to right, so the status is read before person is
        // moved from; "friend" has to stay after it.
        matches.push_back({{"status", person["friend_status"]},
                           {"phone_name", name.is_string() ? name : json("")},
                           {"friend", std::move(person)}});
    }
    sample::answerData(response, matches);
}

}  // namespace quelto
