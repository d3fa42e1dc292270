/*
 * Tests token refresh, verification codes and profile requests against the fake server. GlobalData
 * holds the state that the manager and the tests share: a refresh test puts a token of a chosen
 * age there, asks for a refresh, and reads back the answer and the token. Requests that answer
 * later record their completion, and the test turns the loop until it arrives. Where saving
 * matters, the user information is read in again before the check, so the values come from what
 * was stored.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "account/QVToken.h"
#include "core/IOS8601.h"
#include "core/NetWorkCore.h"
#include "foundation/NotificationCenter.h"
#include "people/PeopleRestTest.h"
#include "people/QVSelfManager.h"

namespace quelto {
namespace {

using testing::FakeResponse;

class SelfManagerTest : public testing::PeopleRestTest {
protected:
    // A signed-in token refreshed `age` ago (none: never).
    void useToken(std::optional<std::chrono::seconds> age, std::optional<std::int64_t> expiresIn) {
        auto token = std::make_shared<QVToken>();
        token->access_token = "old-access";
        token->token_type = "Bearer";
        token->refresh_token = "old-refresh";
        token->expires_in = expiresIn;
        // Without an age the refresh time stays unset, which makes the refresh due whatever the
        // lifetime.
        if (age) {
            // Counted back from the world's clock, so ages are exact, and a negative age puts the
            // refresh time in the future.
            token->token_refresh_time = IOS8601::toIOS8601String(world.clock().now() - *age);
        }
        GlobalData::sharedInstance().setToken(token);
    }

    // Asks for a refresh; the answer when one came back or was given at once.
    std::optional<bool> refresh() {
        // Shared with the completion because an answer may still come after this helper has
        // stopped waiting, when a local would be gone. -1 means no answer yet; 0 and 1 are the
        // answer itself.
        auto result = std::make_shared<std::atomic<int>>(-1);
        self.refreshToken([result](bool success) { result->store(success ? 1 : 0); });
        // The outcome of the wait is not asserted: without an answer the helper returns null, and
        // the caller's comparison with true or false fails.
        world.runUntil([&] { return result->load() >= 0; });
        return result->load() < 0 ? std::nullopt : std::optional(result->load() == 1);
    }

    QVSelfManager& self = QVSelfManager::sharedInstance();
};

constexpr std::chrono::seconds kDay{86'400};
// In seconds, as expires_in counts them: 30 times 86,400.
constexpr std::int64_t kThirtyDays = 2'592'000;

TEST_F(SelfManagerTest, TheRefreshIsDueFromHalfTheLifetimeInWholeDays) {
    struct Case {
        const char* name;
        std::optional<std::chrono::seconds> age;
        std::optional<std::int64_t> expiresIn;
        bool sent;
    };
    // The age counts in whole days against half the lifetime, here 15 days. 15 days 23 hours is
    // cut to 15 and sends nothing, while 16 days sends. Without a lifetime one whole day is
    // enough, so one second less still waits.
    const Case cases[] = {
        {"1 day of 30", kDay, kThirtyDays, false},
        {"15 days 23 hours of 30", 16 * kDay - std::chrono::hours{1}, kThirtyDays, false},
        {"16 days of 30", 16 * kDay, kThirtyDays, true},
        {"never refreshed", std::nullopt, kThirtyDays, true},
        {"no lifetime, same day", kDay - std::chrono::seconds{1}, std::nullopt, false},
        {"no lifetime, 1 day", kDay, std::nullopt, true},
        {"clock behind the refresh", -3 * kDay, kThirtyDays, false},
    };
    server.route("POST", "/oauth2/access_token/",
                 FakeResponse::json(R"({"access_token":"a","token_type":"Bearer"})"));
    for (const Case& c : cases) {
        // Set anew for every row, because an accepted refresh replaces the token and its refresh
        // time.
        useToken(c.age, c.expiresIn);
        const std::size_t before = server.requestCount();
        // The answer is true whether or not a request went out, since a token that is not due yet
        // counts as success. The request count below is what tells the two apart.
        EXPECT_EQ(refresh(), true) << c.name;
        EXPECT_EQ(server.requestCount() - before, c.sent ? 1u : 0u) << c.name;
    }
}

TEST_F(SelfManagerTest, AnAcceptedRefreshReplacesTheWholeTokenAndIsSaved) {
    // A token without a refresh time is due at once, so this call does reach the server.
    useToken(std::nullopt, kThirtyDays);
    server.route("POST", "/oauth2/access_token/",
                 FakeResponse::json(R"({"access_token":"new","token_type":"Bearer","expires_in":3600})"));
    EXPECT_EQ(refresh(), true);
    const std::string body = server.requests().back().body;
    EXPECT_NE(body.find("grant_type=refresh_token"), std::string::npos);
    EXPECT_NE(body.find("refresh_token=old-refresh"), std::string::npos);

    GlobalData::sharedInstance().readCurrentUserInformation();  // the next start
    const auto token = GlobalData::sharedInstance().token();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->access_token, "new");
    // The answer had no refresh_token, and the old one is not carried over: the new token takes
    // the place of the whole object.
    EXPECT_EQ(token->refresh_token, std::nullopt);
    EXPECT_EQ(token->expires_in, 3600);
    // The answer holds no refresh time either; it is stamped from the clock when the token is
    // accepted.
    EXPECT_EQ(token->token_refresh_time, IOS8601::toIOS8601String(world.clock().now()));
}

TEST_F(SelfManagerTest, ARefreshAnswerThatIsNoTokenKeepsTheOldOne) {
    // Status 200 alone does not make a token: the third answer even carries an access token, but
    // its meta code of 400 rules it out. The last one is refused by the HTTP status itself.
    const std::pair<int, const char*> answers[] = {
        {200, "{}"},
        {200, R"({"access_token":"","token_type":"Bearer"})"},
        {200, R"({"meta":{"code":400},"access_token":"x","token_type":"Bearer"})"},
        {401, R"({"meta":{"code":401}})"},
    };
    std::vector<std::string> expired;
    const ObserverToken observer = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { expired.push_back("expired"); });
    for (const auto& [status, body] : answers) {
        useToken(std::nullopt, kThirtyDays);
        server.route("POST", "/oauth2/access_token/", FakeResponse::json(body, status));
        EXPECT_EQ(refresh(), false) << body;
        EXPECT_EQ(GlobalData::sharedInstance().token()->access_token, "old-access") << body;
    }
    // A broadcast may be waiting in the loop, so the loop is turned before checking that none
    // came. A refused refresh thus stays quiet even on 401, unlike the refused lookup tested
    // further down.
    world.loop().pump();
    EXPECT_TRUE(expired.empty());
}

TEST_F(SelfManagerTest, NoRefreshWhenSignedOut) {
    // The token is due for a refresh, so being signed out is the one thing that can hold the
    // request back.
    useToken(std::nullopt, kThirtyDays);
    GlobalData::sharedInstance().logined.set(false);
    std::optional<bool> answer;
    self.refreshToken([&](bool success) { answer = success; });
    // Checked without turning the loop: when signed out, the completion runs inside the call.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SelfManagerTest, VerificationCodeOutcomesAndAnEncodedAccount) {
    struct Case {
        int status;
        bool success;
        std::int32_t code;
    };
    // The body is the same in both rows. Its meta code 400 is passed on when the HTTP status is
    // 200, while a failed HTTP status gives code 0.
    const Case cases[] = {{200, false, 400}, {400, false, 0}};
    for (const Case& c : cases) {
        server.route("GET", "/account/retrieve_code/", FakeResponse::json(R"({"meta":{"code":400}})", c.status));
        std::optional<std::pair<bool, std::int32_t>> answer;
        self.sendGetVerifyCodeCommandToServer("138 0000&scope=9", 1, [&](bool success, std::int32_t code) {
            answer = {success, code};
        });
        waitFor([&] { return answer.has_value(); });
        EXPECT_EQ(answer, std::pair(c.success, c.code)) << c.status;
    }
    // The typed "&scope=9" must stay part of the account. Encoded as %26 and %3D it cannot add a
    // second scope, and the request keeps its own scope=1.
    EXPECT_EQ(server.requests().back().query, "type=1&account=138%200000%26scope%3D9&scope=1");
    EXPECT_EQ(server.requests().back().headers.value("Authorization"), "");
}

TEST_F(SelfManagerTest, ALookupRefusedWith401AnswersThenBroadcasts) {
    server.route("GET", "/u/s/", FakeResponse::json(R"({"meta":{"code":401}})", 401));
    // The completion and the broadcast write into one vector, so their order can be checked and
    // not just that both happened.
    std::vector<std::string> events;
    const ObserverToken observer = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { events.push_back("expired"); });
    self.sendGetProfileCommandToServerByUUID("ab#c", [&](bool success, std::shared_ptr<QVUser> found) {
        // Either a success flag or a user would be recorded as "found", so "not found" vouches for
        // both.
        events.push_back(success || found ? "found" : "not found");
    });
    waitFor([&] { return events.size() == 2; });
    EXPECT_EQ(events, (std::vector<std::string>{"not found", "expired"}));
    // Without the encoding, "#" would start a fragment and cut the id down to "ab".
    EXPECT_EQ(server.requests().back().query, "id=ab%23c");
}

TEST_F(SelfManagerTest, TheOwnProfileReplacesTheSignedInUserWholeAndIsSaved) {
    // Keeps the old user object alive, to show below that it was left unchanged and another object
    // took its place.
    const auto before = GlobalData::sharedInstance().user();
    server.route("GET", "/account/user/profile/",
                 FakeResponse::json(envelope({{"id", kSignedInUser}, {"nickname", "me"}})));
    std::vector<bool> results;
    self.sendGetProfileCommandToServer(recordInto(results));
    waitFor([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{true});
    const auto after = GlobalData::sharedInstance().user();
    EXPECT_NE(after, before);
    EXPECT_EQ(before->nickname, std::nullopt);
    EXPECT_EQ(after->nickname, "me");
    // Loads the user again, so the nickname checked next comes from what was saved.
    GlobalData::sharedInstance().readCurrentUserInformation();
    EXPECT_EQ(GlobalData::sharedInstance().user()->nickname, "me");
}

TEST_F(SelfManagerTest, AnotherUsersProfileIsMergedIntoThatUser) {
    const auto other = user(7, "old");
    server.route("GET", "/account/user/profile/?user_id=7",
                 FakeResponse::json(envelope({{"id", 7}, {"nickname", "new"}})));
    std::vector<bool> results;
    self.sendGetUserProfileCommandToServer(other, recordInto(results));
    waitFor([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{true});
    // The caller's own object is changed in place, in contrast to the signed-in user, who is
    // replaced by a new object.
    EXPECT_EQ(other->nickname, "new");
}

}  // namespace
}  // namespace quelto
