// The sample service's chat settings through the client's own models: muting a friend's chat,
// kept while the service runs, and bodies that do not fit.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/SampleServiceFixture.h"
#include "people/QVFriend.h"
#include "settings/QVSetting.h"

namespace quelto {
namespace {

// Drives the friend settings endpoint with PATCH requests and checks the outcome by reading the
// friend list back. One test flips the mute of two friends and expects each answer and the fresh
// list to agree. The other sends bodies or ids that must be refused and checks that the setting
// stayed as it was. Both rely on the constructor's sign-in, and on friend 10002 starting unmuted.
constexpr std::int64_t kSettingsFriend = 10002;
constexpr std::int64_t kMutedFriend = 10004;
constexpr std::int64_t kOnlyAsked = 10005;

class SampleChatSettingsTest : public testing::SampleServiceTest {
protected:
    SampleChatSettingsTest() { signInAsSampleUser(); }

    template <class Answer>
    typename RestCall<Answer>::Result send(HTTPMethod method, const std::string& path, const nlohmann::json& body) {
        return call<Answer>({.method = method,
                             .url = NetWorkCore::urlWithPath(path),
                             .parameters = body,
                             .networkCheck = NetworkCheck::None,
                             .postsTokenExpiry = false});
    }

    // Empty when the list request fails or the user is not in it, so comparing with true or false
    // also proves the friend was listed.
    std::optional<bool> listedMute(std::int64_t userID) {
        const auto list = get<QVFriendListResponse>("/friend/?status=0");
        // A failed request falls back to an empty vector, so the loop is skipped instead of
        // reading through null.
        for (const auto& record : list ? list->data : std::vector<std::shared_ptr<QVFriend>>{}) {
            if (record->friend_info && record->friend_info->id == userID) {
                return record->disturb_mode;
            }
        }
        return std::nullopt;
    }
};

TEST_F(SampleChatSettingsTest, AFriendsChatIsMutedAndUnmutedUntilTheServiceStops) {
    // The starting values differ, so the first change to each friend is a real flip: 10002 goes
    // false, true, false and 10004 goes true, false.
    ASSERT_EQ(listedMute(kSettingsFriend), false);
    ASSERT_EQ(listedMute(kMutedFriend), true);
    const struct {
        std::int64_t user;
        bool mute;
    } changes[] = {{kSettingsFriend, true}, {kMutedFriend, false}, {kSettingsFriend, false}};
    for (const auto& change : changes) {
        const auto answer = send<QVFriendOperationResponse>(HTTPMethod::PATCH, "/friend/" + std::to_string(change.user) + "/",
                                                            {{"disturb_mode", change.mute}});
        ASSERT_TRUE(answer.success);
        EXPECT_EQ(answer.response->data->friend_info->id, change.user);
        EXPECT_EQ(answer.response->data->disturb_mode, change.mute);
        EXPECT_EQ(listedMute(change.user), change.mute);
    }
}

TEST_F(SampleChatSettingsTest, RequestsThatDoNotFitAreRefused) {
    const struct {
        HTTPMethod method;
        std::string path;
        nlohmann::json body;
        long status;
    } cases[] = {
        {HTTPMethod::PATCH, "/friend/" + std::to_string(kOnlyAsked) + "/", {{"disturb_mode", true}}, 404},
        {HTTPMethod::PATCH, "/friend/99/", {{"disturb_mode", true}}, 404},
        {HTTPMethod::PATCH, "/friend/" + std::to_string(kSettingsFriend) + "/", {{"disturb_mode", "yes"}}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body.dump());
        const auto answer = send<QVSettingResponse>(c.method, c.path, c.body);
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.httpStatus, c.status);
    }
    // The last case names this friend with "yes" for a boolean; a refusal must not leave the chat
    // muted.
    EXPECT_EQ(listedMute(kSettingsFriend), false);
}

}  // namespace
}  // namespace quelto
