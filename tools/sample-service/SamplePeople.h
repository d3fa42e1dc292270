#pragma once
// The people of the sample service as their home pages ask for them (sample-people.json beside
// the sign-in data set adds to the data set's people, and names a stranger, the official
// accounts it recommends and the sample user's followers):
//
//   GET /account/user/profile/            the signed-in user's own profile
//   GET /account/user/profile/?user_id=   the profile of an account (the sample user or one
//                                         signed up here, as its owner changed it), a friend, an
//                                         official account or another person of the file; HTTP
//                                         404 else
//   POST, DELETE /account/user/<id>/follow/   follows or unfollows an official account for the
//                                         signed-in user: the account's fan count changes while
//                                         the service runs (HTTP 404 for anyone else)
//   GET /account/user/followed/           the official accounts the signed-in user follows
//   GET /account/public/recommend/?page_size=<n>[&page=<p>]   the recommended accounts, paged
//                                         (page.next absolute)
//   GET /account/public/search/?keyword=  the official accounts whose nickname holds the keyword
//                                         (any case), all in one page
//   GET /account/user/follower/?page_size=<n>[&page=<p>]   the sample user's followers, paged;
//                                         none for anyone else
//
// Each user follows accounts of their own (the sample user those of the data set, a new account
// none); an account's `followed` is answered for the user who asks. Avatars are the posts'
// people's pictures (SamplePosts::users), by id, or the file's own (made by the posts' media).
// Requests arrive on the server's threads: the profiles and follows change under a lock; who
// of the data set is known is fixed at the start.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sample-service/SampleChanges.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

class SamplePosts;

class SamplePeople {
public:
    // A route's work for a signed-in user, given that user's profile.
    using UserHandler = sample::UserHandler;
    using Guard = sample::UserGuard;
    // The profile of the account of that id (its decimal text) as its owner changed it, or none
    // for an id that is no account's.
    using AccountProfile = std::function<std::optional<nlohmann::json>(const std::string& id)>;

    // `dataSet` is the sign-in data set (its profile, friends and official accounts); the
    // pictures the file names are made by the posts' media. Throws std::runtime_error when the
    // file is not a people data set.
    SamplePeople(const std::filesystem::path& file, const nlohmann::json& dataSet, SamplePosts& posts);

    void route(httplib::Server& server, const Guard& signedIn);
    // Before the first request.
    void setAccounts(AccountProfile accountProfile);

    // The profile of the person of that id (its decimal text) as it stands now, avatar absolute,
    // or none.
    std::optional<nlohmann::json> profile(const std::string& id) const;
    // Where the service answers: page.next addresses start with it.
    void setOrigin(std::string origin) { origin_ = std::move(origin); }

    // Who follows which official account and their fan counts, and back; see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the follows changed since the state file last took them, and what is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    void answerProfile(const nlohmann::json& me, const httplib::Request& request, httplib::Response& response) const;
    void follow(const nlohmann::json& me, const std::string& id, bool followed, httplib::Response& response);
    // The accounts of `ids` as `me` sees them.
    nlohmann::json accountsFor(const nlohmann::json& me, const std::vector<std::string>& ids) const;
    void answerAccountPage(const nlohmann::json& items, const httplib::Request& request, const std::string& path,
                           httplib::Response& response) const;
    void search(const nlohmann::json& me, const httplib::Request& request, httplib::Response& response) const;

    const SamplePosts& posts_;
    AccountProfile accountProfile_;
    std::string sampleUserID_;
    mutable std::mutex mutex_;
    // Profiles by id text.
    std::map<std::string, nlohmann::json> people_;
    // The accounts each user follows, in the order followed, by user id text.
    std::map<std::string, std::vector<std::string>> follows_;
    SampleChanges changes_;
    std::vector<std::string> recommended_;
    nlohmann::json fans_ = nlohmann::json::array();
    std::string origin_;
};

}  // namespace quelto
