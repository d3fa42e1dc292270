#pragma once
// The startup tasks: what the main screen opens once the next post-login step has ended, as a
// launch route, a push alert or the end of a sign-up asked. The pending number and its objects
// are kept in GlobalData; a later task replaces an earlier one.

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace quelto {

class StartupTask {
public:
    static constexpr std::uint64_t kNone = 0;            // the home tab, refreshed
    static constexpr std::uint64_t kChats = 1;           // the messages tab
    static constexpr std::uint64_t kFriendInvite = 2;    // the friend list of the "me" tab
    static constexpr std::uint64_t kFriendApprove = 3;   // the same
    static constexpr std::uint64_t kUserHomePage = 4;    // GlobalData::startupUserUUID
    static constexpr std::uint64_t kActivityAlerts = 5;  // the messages tab's activity alerts
    static constexpr std::uint64_t kPost = 6;            // GlobalData::startupPublishAtom
    static constexpr std::uint64_t kGroup = 7;           // GlobalData::startupGroup
    static constexpr std::uint64_t kFollowAccounts = 8;  // the recommended official accounts
    static constexpr std::uint64_t kProfileEditor = 9;   // the signed-in user's own screens
    static constexpr std::uint64_t kChangePassword = 10;
    static constexpr std::uint64_t kBindAccounts = 11;
    static constexpr std::uint64_t kSettings = 12;       // the settings menu

    // The task that the alert of a push payload's "aps" dictionary selects by its loc-key;
    // none for a missing or unknown key.
    static std::optional<std::uint64_t> forNotification(const nlohmann::json& aps);
};

}  // namespace quelto
