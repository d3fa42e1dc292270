/*
 * Sends the account requests as RestCall objects and passes each outcome to an optional
 * completion. The requests differ in where an answer lands: the own profile goes through
 * QVContactsManager, another person's profile is merged into the caller's object, and the short-id
 * lookup and the code request only report back. The token refresh takes more steps: it checks the
 * sign-in, the network and the token's age, sends the request, checks the answer, stores the token
 * on the main thread and then completes.
 */
#include "people/QVSelfManager.h"

#include <chrono>

#include "account/QVToken.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "core/SignInSession.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// Dividing a lifetime in seconds by two days gives half of that lifetime in whole days.
constexpr std::int64_t kSecondsPerTwoDays = 172'800;

// Completions default to an empty std::function, and calling an empty one throws, so the methods
// here report through this helper.
template <class... Args>
void call(const std::function<void(Args...)>& completion, Args... args) {
    if (completion) {
        completion(args...);
    }
}

}  // namespace

QVSelfManager& QVSelfManager::sharedInstance() {
    return AppContext::current().shared<QVSelfManager>();
}

void QVSelfManager::sendGetProfileCommandToServer(Completion completion) {
    RestCall<QVUserResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/account/user/profile/")},
        .onSuccess =
            [](QVUserResponse& answer) {
                // A successful answer may carry no data. The signed-in user then stays as it was,
                // while the completion still gets the success of the call.
                if (!answer.data) {
                    return;
                }
                // Where every other change of the signed-in user runs, so none is lost.
                QVContactsManager::changeSignedInUser(
                    [profile = answer.data](QVUser& user) { user.copyUser(*profile); });
            },
        .completion = [completion](const auto& result) { call(completion, result.success); },
    }.send();
}

void QVSelfManager::sendGetUserProfileCommandToServer(std::shared_ptr<QVUser> user,
                                                      Completion completion) {
    // Without a user there is nothing to merge into: the completion gets false at once, on the
    // calling thread, and no request goes out.
    if (!user) {
        call(completion, false);
        return;
    }
    RestCall<QVUserResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/account/user/profile/?" +
                                                    URLQuery{{"user_id", user->id}}.text())},
        // The user is shared with the screens: merged where they read it.
        .completion =
            [user, completion](const RestCall<QVUserResponse>::Result& result) {
                // The merge comes before the completion, so a caller can read the new profile from
                // its own object there. A success without data leaves the user unchanged and is
                // still reported as success.
                if (result.success && result.response->data) {
                    user->copyUser(*result.response->data);
                }
                call(completion, result.success);
            },
    }.send();
}

void QVSelfManager::sendGetProfileCommandToServerByUUID(const std::string& shortID,
                                                        UserCompletion completion) {
    RestCall<QVUserResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/u/s/?" + URLQuery{{"id", shortID}}.text())},
        .completion =
            [completion](const RestCall<QVUserResponse>::Result& result) {
                // The user can be null even on success, when the answer has no data, so a caller
                // has to test the pointer as well as the flag.
                call(completion, result.success,
                     result.success ? result.response->data : std::shared_ptr<QVUser>());
            },
    }.send();
}

void QVSelfManager::sendGetVerifyCodeCommandToServer(const std::string& account,
                                                     std::uint32_t scope,
                                                     CodeCompletion completion) {
    const URLQuery query{{"type", 1}, {"account", account}, {"scope", std::int64_t{scope}}};
    RestCall<QVRetrieveCodeResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/account/retrieve_code/?" + query.text()),
                    .preset = NetWorkPreset::JSON},
        .completion =
            [completion](const RestCall<QVRetrieveCodeResponse>::Result& result) {
                // Only a refusal that answered says why; no answer says nothing.
                call(completion, result.success,
                     result.success || result.httpFailure ? 0 : result.code);
            },
    }.send();
}

// Both sides are counted in whole days, rounded down. With expires_in 604800 (seven days) the
// limit is 604800 / 172800 + 1 = 3 + 1 = 4, so a token 3 days and 23 hours old is kept and one 4
// days old is due. Without expires_in the limit is 1, so the token is due after one full day.
bool QVSelfManager::tokenRefreshIsDue(const QVToken& token, Date now) {
    if (!token.token_refresh_time || token.token_refresh_time->empty()) {
        return true;
    }
    const std::optional<Date> refreshed = IOS8601::dateFromISO8601(*token.token_refresh_time);
    if (!refreshed) {
        return true;
    }
    const std::int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - *refreshed).count();
    const std::int64_t days = seconds / kSecondsPerDay;
    const std::int64_t limit = token.expires_in.value_or(0) / kSecondsPerTwoDays + 1;
    return days >= limit;
}

void QVSelfManager::refreshToken(Completion completion) {
    GlobalData& global = GlobalData::sharedInstance();
    const std::shared_ptr<QVToken> token = global.token();
    // Being signed out or offline is a failure and sends nothing.
    if (!global.logined.get() || !QVUtils::checkNetWorkEnable(true)) {
        call(completion, false);
        return;
    }
    // A token that is not yet due counts as success, so a caller may ask for a refresh freely
    // without causing a request each time.
    if (token && !tokenRefreshIsDue(*token, AppContext::current().clock().now())) {
        call(completion, true);
        return;
    }
    const AppSettings& settings = AppSettings::sharedInstance();
    nlohmann::json parameters = {{"client_id", settings.oauthClientID},
                                 {"client_secret", settings.oauthClientSecret},
                                 {"grant_type", "refresh_token"}};
    if (token && token->refresh_token) {
        parameters["refresh_token"] = *token->refresh_token;
    }
    // The network was already checked above, so the call itself does not check it again.
    RestCall<QVTokenAnswer>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/oauth2/access_token/"),
                    .parameters = std::move(parameters),
                    .preset = NetWorkPreset::Form,
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false,
                    // A bare token has no meta; the answer's own fields decide below.
                    .successCodes = [](std::int32_t code) { return code == 0; },
                    .completesOnCallbackQueue = true},
        .completion =
            [completion](const RestCall<QVTokenAnswer>::Result& result) {
                // An empty object or an error object would otherwise replace a valid token.
                if (!result.success || !result.response->isUsableToken()) {
                    call(completion, false);
                    return;
                }
                debugLog("Token Refreshed");
                // The time is stamped on a copy of the answer, from the same clock that the check
                // above reads, because tokenRefreshIsDue counts the token's age from it.
                auto fresh = std::make_shared<QVToken>(*result.response);
                fresh->token_refresh_time =
                    IOS8601::toIOS8601String(AppContext::current().clock().now());
                // Kept on the main thread, where a logout runs: one that came meanwhile drops
                // the token instead of leaving it saved for a signed-out user.
                SignInSession().onMainThread([fresh = std::move(fresh), completion] {
                    GlobalData& global = GlobalData::sharedInstance();
                    // The token is set before the save, so that the stored state holds the new
                    // one. The completion is queued last, when both are done, and goes back to the
                    // callback queue rather than running on the main thread.
                    global.setToken(fresh);
                    global.saveCurrentUserInformation();
                    NetWorkCore::sharedInstance().getCallBackQueue().async(
                        [completion] { call(completion, true); });
                });
            },
    }.send();
}

}  // namespace quelto
