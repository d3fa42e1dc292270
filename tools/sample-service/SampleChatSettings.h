#pragma once
// The sample user's chat settings in the sample service: the mute flag of each friendship,
// changed while the service runs (the message settings are SampleSettings').
//
//   GET /friend/?status=<s>     the friend records of that status (0 by default), with their
//                               mute flags as they stand now
//   PATCH /friend/<user id>/    {"disturb_mode": true|false} mutes or unmutes the chat with that
//                               friend; the record in "data". A user who is no friend: 404
//
// An account signed up while the service runs has no friends. Bodies that do not fit answer HTTP 400 with meta.code
// 400. Requests arrive on the server's threads; the state is kept under one lock.

#include <httplib.h>

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

namespace quelto {

class SampleChatSettings {
public:
    using Handler = httplib::Server::Handler;
    // Lets the sample user's requests reach `mine` and those of an account signed up while the
    // service runs reach `newcomer`.
    using Guard = std::function<Handler(Handler mine, Handler newcomer)>;

    explicit SampleChatSettings(nlohmann::json friends);

    void route(httplib::Server& server, const Guard& signedIn);

private:
    void listFriends(const httplib::Request& request, httplib::Response& response);
    void muteFriend(const httplib::Request& request, httplib::Response& response);

    std::mutex mutex_;
    nlohmann::json friends_;
};

}  // namespace quelto
