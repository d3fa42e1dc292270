#pragma once
// The requests about the signed-in account rather than the social graph: the own profile,
// another user's profile, a user found by the short id of a shared link, SMS verification
// codes and the token refresh. It keeps no state: results go into GlobalData or to the caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Clock.h"

namespace quelto {

class QVToken;
class QVUser;

class QVSelfManager {
public:
    using Completion = std::function<void(bool success)>;
    using UserCompletion = std::function<void(bool success, std::shared_ptr<QVUser> user)>;
    using CodeCompletion = std::function<void(bool success, std::int32_t code)>;

    static QVSelfManager& sharedInstance();

    // Merges the answer into a copy of the signed-in user, which then replaces it whole, and
    // saves the sign-in state.
    void sendGetProfileCommandToServer(Completion completion = {});
    // Merges the answer into `user`, on the main thread before the completion.
    void sendGetUserProfileCommandToServer(std::shared_ptr<QVUser> user, Completion completion = {});
    void sendGetProfileCommandToServerByUUID(const std::string& shortID,
                                             UserCompletion completion = {});
    // `scope`: 0 sign-up, 1 password reset, 2 a phone number after a social sign-in. A refused
    // answer gives its meta.code; no answer gives 0.
    void sendGetVerifyCodeCommandToServer(const std::string& account, std::uint32_t scope,
                                          CodeCompletion completion = {});
    // Refreshes the token when it is due. The completion runs on the calling thread when no
    // request goes out, else on the REST callback queue, after a fresh token was kept on the
    // main thread; not at all once the sign-in it was asked in has ended.
    void refreshToken(Completion completion = {});

    // Whether a token received at its token_refresh_time is due for a refresh at `now`: from
    // expires_in / 2 days on (whole days), or at once without a readable refresh time.
    static bool tokenRefreshIsDue(const QVToken& token, Date now);
};

}  // namespace quelto
