#pragma once
// The group chats that users make in the sample service while it runs:
//
//   POST /group/    {"group_type": "0", "group_name": text of 1 to 20 characters, "members":
//                   [user ids], "apply_mode": true|false} makes a group chat of the caller
//                   (its owner) and the members; the new group in "data", its id above 2^31
//
// Bodies that do not fit answer HTTP 400 with meta.code 400. Requests arrive on the server's
// threads; the state is kept under one lock.

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

namespace quelto {

class SampleGroupChats {
public:
    // Called with the caller's profile.
    using UserHandler =
        std::function<void(const nlohmann::json& profile, const httplib::Request&, httplib::Response&)>;
    using Guard = std::function<httplib::Server::Handler(UserHandler)>;

    static constexpr std::int64_t kFirstGroupID = 3000000001;
    static constexpr std::size_t kMaxMembers = 500;

    void route(httplib::Server& server, const Guard& signedIn);

    // The next group's id, so that a group made after a restart gets a new one; see
    // SampleStateFile.
    nlohmann::json saved();
    void restore(const nlohmann::json& saved);

private:
    void createGroup(const nlohmann::json& profile, const httplib::Request& request, httplib::Response& response);

    std::mutex mutex_;
    std::int64_t nextGroupID_ = kFirstGroupID;
};

}  // namespace quelto
