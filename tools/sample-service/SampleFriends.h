#pragma once
// The friends and friend requests of each account of the sample service, changed while the
// service runs (sample-friends.json beside the sign-in data set names who of the data set is
// found by which phone number and adds a request the sample user sent; the sample user's
// friends are the data set's, a new account starts with none):
//
//   GET /friend/?status=<s>         the caller's records of that status (0 friends, by default;
//                                   1 asked the caller; 2 asked by the caller)
//   PATCH /friend/<user id>/        {"disturb_mode": true|false} mutes or unmutes the chat with
//                                   that friend, {"alias": text} names the friend ("" removes
//                                   the alias); the record in "data". A user who is no friend: 404
//   DELETE /friend/<user id>/       ends the friendship, for both; 404 for a user who is no friend
//   POST /friend/                   {"friend": user id, "comment": text} asks a person found by
//                                   number: the new record (status 2), or the one already there
//   POST /friend/approve/           {"friend": user id} approves that person's request: the
//                                   friend's record (status 0); 404 when there is none
//   GET /account/user/search/?keyword=<number>   the person registered under that number (a
//                                   person of the data set or an account), with the relation
//                                   to the caller ("friend_status", 4 for none)
//   POST /friend/import/            {"accounts": [{"phone_account", "name"}...]}: a record for
//                                   each number someone is registered under, in the body's order,
//                                   with the relation ("status", 4 for none) and "phone_name"
//
// A request between two accounts reaches the one asked as the record they see (status 1) with
// the in-app event 101, and its approval the one who asked (their record turns 0) with 102;
// an ended friendship ends for both, and the other account hears of it with 103 and the record
// it kept. The people listed carry the avatars they have in the
// posts. Bodies that do not fit answer HTTP 400 with meta.code 400. Requests arrive on the
// server's threads; the state is kept under one lock, which is never held while the chat is
// asked.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sample-service/SampleChanges.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

class SampleChat;
class SamplePeople;
class SamplePosts;

class SampleFriends {
public:
    // What the service's accounts give this file.
    struct Accounts {
        // The id (as decimal text) of the account under that number, the sample user's too.
        std::function<std::optional<std::string>(const std::string& phone)> withPhone;
        // Whether the id is an account's (the sample user's or one signed up here).
        std::function<bool(const std::string& id)> isAccount;
    };

    // `friends` are the sample user's records of the data set; people found by number and asked
    // are `people`'s, the avatars the posts' (SamplePosts::withAvatar); events go out through
    // `chat`. Throws std::runtime_error when `file` is not a friends data set.
    SampleFriends(const std::filesystem::path& file, nlohmann::json friends, const SamplePeople& people,
                  const SamplePosts& posts, SampleChat& chat);

    // Before the first request.
    void setAccounts(Accounts accounts);
    void route(httplib::Server& server, const sample::UserGuard& signedIn);

    // The records as they stand, and back; see SampleStateFile.
    nlohmann::json saved();
    void restore(const nlohmann::json& saved);
    // Where the records changed since the state file last took them, and what is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place);

private:
    using Request = httplib::Request;
    using Response = httplib::Response;

    void listFriends(const std::string& callerID, const Request& request, Response& response);
    void changeFriend(const std::string& callerID, const Request& request, Response& response);
    void deleteFriend(const std::string& callerID, const Request& request, Response& response);
    void invite(const std::string& callerID, const Request& request, Response& response);
    void approve(const std::string& callerID, const Request& request, Response& response);
    void search(const std::string& callerID, const Request& request, Response& response);
    void importContacts(const std::string& callerID, const Request& request, Response& response);
    // The person registered under `phone` with the relation to the caller, or null; under the
    // lock.
    nlohmann::json personWithRelation(const std::string& callerID, const std::string& phone);
    // The record the user of `ownerID` keeps of the person of `userID` (ids as decimal text),
    // or null; under the lock.
    nlohmann::json* recordOf(const std::string& ownerID, const std::string& userID);
    // A new record of `ownerID` about the person of `userID` with that status. Under the lock.
    nlohmann::json& addRecord(const std::string& ownerID, const std::string& userID, int status,
                              const nlohmann::json& comment);
    // Names the records of `ownerID` among the changes. Under the lock.
    void changedRecords(const std::string& ownerID);
    // Delivers the event with what the account of `userID` is told, when it is told anything;
    // outside the lock.
    void tellAccount(const std::string& userID, int event, const nlohmann::json& told);
    // Takes the caller's id out of the guard's profile.
    sample::UserHandler byCaller(void (SampleFriends::*handler)(const std::string&, const Request&, Response&));

    const SamplePeople& people_;
    const SamplePosts& posts_;
    SampleChat& chat_;
    Accounts accounts_;
    std::mutex mutex_;
    // Each account's records by its user id text.
    std::map<std::string, nlohmann::json> records_;
    std::string sampleUserID_;
    // User ids by phone number, of the data set's people.
    std::map<std::string, std::string> phones_;
    SampleChanges changes_;
};

}  // namespace quelto
