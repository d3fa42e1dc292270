#pragma once
// The sample user's chat settings in the sample service: the mute flag of each friendship and
// the message settings, changed while the service runs.
//
//   GET /friend/?status=<s>     the friend records of that status (0 by default), with their
//                               mute flags as they stand now
//   PATCH /friend/<user id>/    {"disturb_mode": true|false} mutes or unmutes the chat with that
//                               friend; the record in "data". A user who is no friend: 404
//   GET /setting/               the message settings
//   PUT /setting/               {"out_app": bool} and {"disturb_mode": bool, "no_alert_start":
//                               "HH:MM", "no_alert_end": "HH:MM"}, any of them; the settings in
//                               "data"
//
// An account signed up while the service runs has no friends, and its settings are the sample
// ones with its change applied, not kept. Bodies that do not fit answer HTTP 400 with meta.code
// 400. Requests arrive on the server's threads; the state is kept under one lock.

#include <httplib.h>

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

namespace quelto {

class SampleChatSettings {
public:
    using Handler = httplib::Server::Handler;
    // Lets the sample user's requests reach `mine` and those of an account signed up while the
    // service runs reach `newcomer`.
    using Guard = std::function<Handler(Handler mine, Handler newcomer)>;

    SampleChatSettings(nlohmann::json friends, nlohmann::json setting);

    void route(httplib::Server& server, const Guard& signedIn);

private:
    void listFriends(const httplib::Request& request, httplib::Response& response);
    void muteFriend(const httplib::Request& request, httplib::Response& response);
    // The settings with the change in `body` applied; none when the body does not fit.
    static std::optional<nlohmann::json> changedSetting(nlohmann::json setting, const nlohmann::json& body);

    std::mutex mutex_;
    nlohmann::json friends_;
    nlohmann::json setting_;
    const nlohmann::json sampleSetting_;
};

}  // namespace quelto
