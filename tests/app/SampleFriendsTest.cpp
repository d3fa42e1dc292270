// The sample service's friends through the client's own models: muting a friend's chat and
// naming a friend, ending a friendship, finding a person by phone number, asking them and
// approving a request, all kept while the service runs, and bodies that do not fit.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/SampleServiceFixture.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "settings/QVSetting.h"

namespace quelto {
namespace {

// The tests depend on how these people start out: 10002 is a friend with the chat unmuted, 10004 a
// friend with it muted, 10005 is waiting for approval and 10006 has no tie to the sample user.
constexpr std::int64_t kSettingsFriend = 10002;
constexpr std::int64_t kMutedFriend = 10004;
constexpr std::int64_t kOnlyAsked = 10005;
constexpr std::int64_t kStranger = 10006;
constexpr const char* kStrangerNumber = "13900139006";

// Changes are sent with `send` and then looked up again through `listed` or `found`, so a test
// checks what the service kept and not only what it answered.
class SampleFriendsTest : public testing::SampleServiceTest {
protected:
    SampleFriendsTest() { signInAsSampleUser(); }

    // `Answer` is the model the response is parsed into. A null `body` is passed for requests that
    // carry no data, such as the deletions.
    template <class Answer>
    typename RestCall<Answer>::Result send(HTTPMethod method, const std::string& path, const nlohmann::json& body) {
        return call<Answer>({.method = method,
                             .url = NetWorkCore::urlWithPath(path),
                             .parameters = body,
                             .networkCheck = NetworkCheck::None,
                             .postsTokenExpiry = false});
    }

    // The record of that user in the list of `status`, if listed there.
    std::shared_ptr<QVFriend> listed(std::int64_t userID, int status = 0) {
        // As the tests use it, status 0 lists friends, 1 the requests waiting for the sample user
        // and 2 those the user has sent. A request without an answer is treated as an empty list
        // and so also ends in nullptr.
        const auto list = get<QVFriendListResponse>("/friend/?status=" + std::to_string(status));
        for (const auto& record : list ? list->data : std::vector<std::shared_ptr<QVFriend>>{}) {
            if (record->friend_info && record->friend_info->id == userID) {
                return record;
            }
        }
        return nullptr;
    }

    // Nullopt for a person who is not listed equals neither true nor false, so a comparison with
    // either fails.
    std::optional<bool> listedMute(std::int64_t userID) {
        const auto record = listed(userID);
        return record ? record->disturb_mode : std::nullopt;
    }

    // The relation of each person found under `number`, by user id.
    std::vector<std::pair<std::int64_t, std::int32_t>> found(const std::string& number) {
        const auto answer =
            get<QVFriendSearchListResponse>("/account/user/search/?keyword=" + number + "&page_size=10000");
        std::vector<std::pair<std::int64_t, std::int32_t>> people;
        for (const auto& person : answer ? answer->data : std::vector<std::shared_ptr<QVUser>>{}) {
            // -1 marks a person who came without a relation; no expected value uses it, so such a
            // result cannot match.
            people.emplace_back(person->id, person->friend_status.value_or(-1));
        }
        return people;
    }
};

// The friends come with the avatars they have in the posts, for the chats and the pickers.
TEST_F(SampleFriendsTest, TheListedFriendsHaveTheirAvatars) {
    const auto list = get<QVFriendListResponse>("/friend/?status=0");
    // An empty list would let the loop below pass without checking anything, so it stops the test
    // here.
    ASSERT_TRUE(list && !list->data.empty());
    for (const auto& record : list->data) {
        ASSERT_TRUE(record->friend_info);
        const std::string avatar = record->friend_info->icon_url.value_or("");
        // The prefix shows that the address points at this running service; the download then
        // shows that a picture is really served there.
        EXPECT_TRUE(avatar.starts_with(service.baseURL() + "/media/avatar-")) << avatar;
        EXPECT_TRUE(download(avatar).has_value()) << avatar;
    }
}

TEST_F(SampleFriendsTest, AFriendsChatIsMutedAndUnmutedUntilTheServiceStops) {
    // Both starting values are pinned so that each step below is a real change: 10002 goes from
    // false to true, 10004 from true to false, then 10002 back to false.
    ASSERT_EQ(listedMute(kSettingsFriend), false);
    ASSERT_EQ(listedMute(kMutedFriend), true);
    const struct {
        std::int64_t user;
        bool mute;
    } changes[] = {{kSettingsFriend, true}, {kMutedFriend, false}, {kSettingsFriend, false}};
    for (const auto& change : changes) {
        const auto answer = send<QVFriendOperationResponse>(
            HTTPMethod::PATCH, "/friend/" + std::to_string(change.user) + "/", {{"disturb_mode", change.mute}});
        ASSERT_TRUE(answer.success);
        EXPECT_EQ(answer.response->data->friend_info->id, change.user);
        EXPECT_EQ(answer.response->data->disturb_mode, change.mute);
        // The answer alone could be an echo of the request, so the value is read again from the
        // list.
        EXPECT_EQ(listedMute(change.user), change.mute);
    }
}

TEST_F(SampleFriendsTest, AFriendIsNamedAndTheFriendshipEnded) {
    const auto named = send<QVFriendOperationResponse>(
        HTTPMethod::PATCH, "/friend/" + std::to_string(kSettingsFriend) + "/", {{"alias", "杰哥"}});
    ASSERT_TRUE(named.success);
    EXPECT_EQ(named.response->data->alias, "杰哥");
    EXPECT_EQ(listed(kSettingsFriend)->alias, "杰哥");

    const std::string path = "/friend/" + std::to_string(kMutedFriend) + "/";
    EXPECT_TRUE((send<QVFriendOperationResponse>(HTTPMethod::DELETE, path, nullptr).success));
    EXPECT_EQ(listed(kMutedFriend), nullptr);
    // Ending the same friendship again finds no record and gives 404, unlike the comment sender,
    // which reports a repeated deletion as done.
    EXPECT_EQ((send<QVFriendOperationResponse>(HTTPMethod::DELETE, path, nullptr).httpStatus), 404);
}

// The stranger is found by number and asked; the request waiting for the sample user is approved.
TEST_F(SampleFriendsTest, AStrangerFoundByNumberIsAskedAndARequestApproved) {
    using Found = std::vector<std::pair<std::int64_t, std::int32_t>>;
    // The second number of each pair is the relation: 4 for no tie, 0 for a friend, 2 for someone
    // already asked. Whole lists are compared, so an extra hit fails as well.
    EXPECT_EQ(found(kStrangerNumber), (Found{{kStranger, 4}}));
    EXPECT_EQ(found("13900139003"), (Found{{10003, 0}}));
    EXPECT_EQ(found("13900139007"), (Found{{10007, 2}})) << "the request the data set sent";
    EXPECT_TRUE(found("13900000000").empty());

    const auto asked = send<QVFriendOperationResponse>(HTTPMethod::POST, "/friend/",
                                                       {{"friend", kStranger}, {"comment", "一起跑步吧"}});
    ASSERT_TRUE(asked.success);
    EXPECT_EQ(asked.response->data->status, 2);
    EXPECT_EQ(asked.response->data->friend_info->nickname, "刘洋");
    // Asking moved the stranger from 4 to 2, and the search shows it as well as the list of sent
    // requests.
    EXPECT_EQ(found(kStrangerNumber), (Found{{kStranger, 2}}));
    EXPECT_EQ(listed(kStranger, 2)->comment, "一起跑步吧");

    // The request is named by the id of the person who asked, and the same call can give the new
    // friend an alias.
    const auto approved = send<QVFriendOperationResponse>(HTTPMethod::POST, "/friend/approve/",
                                                          {{"friend", kOnlyAsked}, {"alias", "赵敏"}});
    ASSERT_TRUE(approved.success);
    EXPECT_EQ(approved.response->data->status, 0);
    EXPECT_NE(listed(kOnlyAsked), nullptr);
    // Approval moves the record from the waiting list to the friends, so it must be gone from
    // status 1, and approving once more finds nothing and gives 404.
    EXPECT_EQ(listed(kOnlyAsked, 1), nullptr);
    EXPECT_EQ(
        (send<QVFriendOperationResponse>(HTTPMethod::POST, "/friend/approve/", {{"friend", kOnlyAsked}}).httpStatus),
        404);
}

TEST_F(SampleFriendsTest, RequestsThatDoNotFitAreRefused) {
    // 404 stands for a person who is not there to act on: 10005 has only asked and is no friend
    // yet, and 99 matches nobody. 400 stands for a body that does not fit: a text for the switch,
    // a number for the alias, or no `friend` at all.
    const struct {
        HTTPMethod method;
        std::string path;
        nlohmann::json body;
        long status;
    } cases[] = {
        {HTTPMethod::PATCH, "/friend/" + std::to_string(kOnlyAsked) + "/", {{"disturb_mode", true}}, 404},
        {HTTPMethod::PATCH, "/friend/99/", {{"disturb_mode", true}}, 404},
        {HTTPMethod::PATCH, "/friend/" + std::to_string(kSettingsFriend) + "/", {{"disturb_mode", "yes"}}, 400},
        {HTTPMethod::PATCH, "/friend/" + std::to_string(kSettingsFriend) + "/", {{"alias", 3}}, 400},
        {HTTPMethod::POST, "/friend/", {{"comment", "hi"}}, 400},
        {HTTPMethod::POST, "/friend/", {{"friend", 99}, {"comment", "hi"}}, 404},
    };
    for (const auto& c : cases) {
        // Names the path and body in a failure, since all the cases share the same two checks.
        SCOPED_TRACE(c.path + " " + c.body.dump());
        const auto answer = send<QVSettingResponse>(c.method, c.path, c.body);
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.httpStatus, c.status);
    }
    // The refused changes to 10002 must leave its mute switch as it was.
    EXPECT_EQ(listedMute(kSettingsFriend), false);
}

}  // namespace
}  // namespace quelto
