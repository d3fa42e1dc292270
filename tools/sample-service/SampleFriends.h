#pragma once
// The sample user's friends and friend requests in the sample service, changed while the
// service runs (sample-friends.json beside the sign-in data set names who is found by which
// phone number and adds a request the sample user sent):
//
//   GET /friend/?status=<s>         the records of that status (0 friends, by default; 1 asked
//                                   the sample user; 2 asked by the sample user)
//   PATCH /friend/<user id>/        {"disturb_mode": true|false} mutes or unmutes the chat with
//                                   that friend, {"alias": text} names the friend ("" removes
//                                   the alias); the record in "data". A user who is no friend: 404
//   DELETE /friend/<user id>/       ends the friendship; 404 for a user who is no friend
//   POST /friend/                   {"friend": user id, "comment": text} asks a person found by
//                                   number: the new record (status 2), or the one already there
//   POST /friend/approve/           {"friend": user id} approves that person's request: the
//                                   friend's record (status 0); 404 when there is none
//   GET /account/user/search/?keyword=<number>   the person registered under that number, with
//                                   the relation to the sample user ("friend_status", 4 for none)
//   POST /friend/import/            {"accounts": [{"phone_account", "name"}...]}: a record for
//                                   each number someone is registered under, in the body's order,
//                                   with the relation ("status", 4 for none) and "phone_name"
//
// The people listed carry the avatars they have in the posts. An account signed up while the
// service runs has no friends and finds nobody. Bodies that do
// not fit answer HTTP 400 with meta.code 400. Requests arrive on the server's threads; the state
// is kept under one lock.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace quelto {

class SamplePeople;
class SamplePosts;

class SampleFriends {
public:
    using Handler = httplib::Server::Handler;
    // Lets the sample user's requests reach `mine` and those of an account signed up while the
    // service runs reach `newcomer`.
    using Guard = std::function<Handler(Handler mine, Handler newcomer)>;

    // `friends` are the data set's records; people found by number and asked are `people`'s,
    // the avatars the posts' (SamplePosts::withAvatar). Throws std::runtime_error when `file` is
    // not a friends data set.
    SampleFriends(const std::filesystem::path& file, nlohmann::json friends, const SamplePeople& people,
                  const SamplePosts& posts);

    void route(httplib::Server& server, const Guard& signedIn);

    // The records as they stand, and back; see SampleStateFile.
    nlohmann::json saved();
    void restore(const nlohmann::json& saved);

private:
    void listFriends(const httplib::Request& request, httplib::Response& response);
    void changeFriend(const httplib::Request& request, httplib::Response& response);
    void deleteFriend(const httplib::Request& request, httplib::Response& response);
    void invite(const httplib::Request& request, httplib::Response& response);
    void approve(const httplib::Request& request, httplib::Response& response);
    void search(const httplib::Request& request, httplib::Response& response);
    void importContacts(const httplib::Request& request, httplib::Response& response);
    // The person registered under `phone` with the relation to the sample user, or null; under
    // the lock.
    nlohmann::json personWithRelation(const std::string& phone);
    // The record of the person of `userID` (its decimal text), or null; under the lock.
    nlohmann::json* recordOf(const std::string& userID);

    const SamplePeople& people_;
    const SamplePosts& posts_;
    std::mutex mutex_;
    nlohmann::json friends_;
    // User ids by phone number.
    std::map<std::string, std::string> phones_;
};

}  // namespace quelto
