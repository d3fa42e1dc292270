#pragma once
// The people of the sample service as their home pages ask for them (sample-people.json beside
// the sign-in data set adds to the data set's people, and names a stranger and an official
// account the sample user does not follow):
//
//   GET /account/user/profile/            the signed-in user's own profile
//   GET /account/user/profile/?user_id=   the profile of the sample user, a friend, an official
//                                         account or another person of the file; HTTP 404 else
//   POST, DELETE /account/user/<id>/follow/   follows or unfollows an official account: its
//                                         follow state and fan count change while the service
//                                         runs (HTTP 404 for anyone else)
//
// Avatars are the posts' people's pictures (SamplePosts::users), by id. Requests arrive on the
// server's threads: the profiles change under a lock; who is known is fixed at the start.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quelto {

class SamplePosts;

class SamplePeople {
public:
    // A route's work for a signed-in user, given that user's profile.
    using UserHandler =
        std::function<void(const nlohmann::json& user, const httplib::Request&, httplib::Response&)>;
    using Guard = std::function<httplib::Server::Handler(UserHandler)>;

    // `dataSet` is the sign-in data set (its profile, friends and official accounts). Throws
    // std::runtime_error when the file is not a people data set.
    SamplePeople(const std::filesystem::path& file, const nlohmann::json& dataSet, const SamplePosts& posts);

    void route(httplib::Server& server, const Guard& signedIn);

    // The profile of the person of that id (its decimal text) as it stands now, or none.
    std::optional<nlohmann::json> profile(const std::string& id) const;

    // The follow states and fan counts of the official accounts, and back; see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);

private:
    void answerProfile(const nlohmann::json& me, const httplib::Request& request, httplib::Response& response) const;
    void follow(const std::string& id, bool followed, httplib::Response& response);

    const SamplePosts& posts_;
    std::string sampleUserID_;
    mutable std::mutex mutex_;
    // Profiles by id text.
    std::map<std::string, nlohmann::json> people_;
};

}  // namespace quelto
