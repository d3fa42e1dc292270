// The sample service's groups through the client's own requests: the sample user as owner,
// administrator, member and visitor, changes of a group and of one's membership, leaving, joining
// by application, and the applications with their threads.

#include <gtest/gtest.h>

#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "core/QVUtils.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplication.h"
#include "groups/QVGroupApplyComment.h"
#include "groups/QVGroupApplyCommnet.h"
#include "groups/QVF2FGroup.h"
#include "groups/QVGroupMember.h"

namespace quelto {
namespace {

constexpr std::int64_t kOwned = 3001;
constexpr std::int64_t kMemberOf = 3002;
constexpr std::int64_t kAdministered = 3003;
constexpr std::int64_t kOpen = 3004;
constexpr std::int64_t kCrowded = 3005;
constexpr std::int64_t kByApplication = 4294967396;

class SampleGroupsTest : public testing::SampleServiceTest {
protected:
    SampleGroupsTest() { signInAsSampleUser(); }

    RestCall<QVGroupResponse>::Result group(std::int64_t id) {
        return call<QVGroupResponse>({.url = NetWorkCore::urlWithPath("/group/" + std::to_string(id) + "/")});
    }

    template <class Answer = QVGroupResponse>
    typename RestCall<Answer>::Result send(HTTPMethod method, const std::string& path, nlohmann::json body) {
        return call<Answer>({.method = method, .url = NetWorkCore::urlWithPath(path), .parameters = std::move(body)});
    }
};

// The viewer's role comes with each of their groups; a group they are not in answers 2050001
// with its public face.
TEST_F(SampleGroupsTest, EachGroupComesWithTheViewersRole) {
    const auto mine = get<QVGroupListResponse>("/group/?page_size=100000");
    ASSERT_EQ(mine->data.size(), 4u);
    const struct Case {
        std::int64_t id;
        std::optional<std::int32_t> role;
    } cases[] = {{kOwned, 0}, {kAdministered, 1}, {kMemberOf, 2}, {kCrowded, 0}};
    for (const Case& c : cases) {
        const auto answer = group(c.id);
        ASSERT_TRUE(answer.success) << c.id;
        EXPECT_EQ(answer.response->data->member_info.get()->group_role, c.role) << c.id;
    }
    const auto visitor = group(kByApplication);
    EXPECT_FALSE(visitor.success);
    EXPECT_EQ(visitor.code, 2050001);
    ASSERT_TRUE(visitor.response && visitor.response->data);
    EXPECT_EQ(visitor.response->data->id, kByApplication) << "past 2^32";
    EXPECT_FALSE(visitor.response->data->member_info.get()->group_role);
    EXPECT_EQ(visitor.response->data->member_count.get(), 1);
}

// The owner changes the group's face, a member may not; one's own alias and mute switch change;
// a body that does not fit is refused.
TEST_F(SampleGroupsTest, TheGroupAndOnesMembershipChange) {
    const auto changed = send(HTTPMethod::PATCH, "/group/3001/",
                              {{"description", "新的介绍"}, {"apply_mode", false}, {"image_desc", nlohmann::json::array()}});
    ASSERT_TRUE(changed.success);
    EXPECT_EQ(changed.response->data->group_description.get(), "新的介绍");
    EXPECT_TRUE(changed.response->data->image_desc.get().empty());
    EXPECT_EQ(group(kOwned).response->data->apply_mode, false);
    EXPECT_EQ(send(HTTPMethod::PATCH, "/group/3002/", {{"description", "x"}}).httpStatus, 403);
    EXPECT_EQ(send(HTTPMethod::PATCH, "/group/3001/", {{"group_name", std::string(21, 'a')}}).httpStatus, 400);

    const auto muted = send<QVGroupMemberResponse>(HTTPMethod::PATCH, "/group/3002/member/9011/",
                                                   {{"disturb_mode", false}, {"alias", "雨"}});
    ASSERT_TRUE(muted.success);
    EXPECT_EQ(group(kMemberOf).response->data->member_info.get()->alias, "雨");
    EXPECT_EQ(send(HTTPMethod::PATCH, "/group/3002/member/9010/", {{"alias", "not mine"}}).httpStatus, 400);
}

// An owner of more than three is told to hand the group over first; a member leaves.
TEST_F(SampleGroupsTest, LeavingFollowsTheRole) {
    const auto left = send(HTTPMethod::POST, "/group/3003/member_quit/", nullptr);
    ASSERT_TRUE(left.success) << "an administrator leaves";
    EXPECT_EQ(group(kAdministered).code, 2050001);
    ASSERT_TRUE(send(HTTPMethod::POST, "/group/3004/apply/", {{"comment", ""}}).success);
    ASSERT_TRUE(send(HTTPMethod::POST, "/group/3001/approve/", {{"user_id", 10005}}).success);
    const auto owner = send(HTTPMethod::POST, "/group/3001/member_quit/", nullptr);
    EXPECT_EQ(owner.code, 2050005) << "four members now";
    ASSERT_TRUE(owner.response && owner.response->data);
    EXPECT_EQ(owner.response->data->id, kOwned);
}

// Joining: at once without approval, else by an application that shows in the user's list; the
// refusals say why.
TEST_F(SampleGroupsTest, JoiningIsAtOnceOrByApplication) {
    const struct Case {
        const char* path;
        std::int32_t code;
    } cases[] = {
        {"/group/3004/apply/", 200},
        {"/group/3004/apply/", 2050003},
        {"/group/4294967396/apply/", 200},
        {"/group/4294967396/apply/", 2050004},
        {"/group/999/apply/", 2050002},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(HTTPMethod::POST, c.path, {{"comment", "想加入"}}).code, c.code) << c.path;
    }
    EXPECT_EQ(group(kOpen).response->data->member_info.get()->group_role, 2);
    const auto applications = get<QVGroupApplicationListResponse>("/group/request/?page_size=10000");
    ASSERT_FALSE(applications->data.empty());
    const auto& newest = applications->data.front();
    EXPECT_EQ(newest->group->id, kByApplication);
    EXPECT_EQ(newest->status, 0);
    EXPECT_EQ(newest->latest_comment->text, "想加入");
}

// The owner sees the group's pending applications and their threads, replies, and approves one,
// which makes the applicant a member.
TEST_F(SampleGroupsTest, AnOwnerRepliesToAndApprovesAnApplication) {
    const auto pending = get<QVGroupApplicationListResponse>("/group/3001/pending/?page_size=10000");
    ASSERT_EQ(pending->data.size(), 2u);
    const std::int64_t id = pending->data.back()->id;
    const auto thread = get<QVApplyCommentResponse>("/group/request/" + std::to_string(id) + "/");
    ASSERT_TRUE(thread && thread->data);
    const std::size_t before = thread->data->comments.size();
    ASSERT_TRUE(send<QVGroupCommentResponse>(HTTPMethod::POST, "/group/request/" + std::to_string(id) + "/comment/",
                                             {{"text", "周六见"}})
                    .success);
    EXPECT_EQ(get<QVApplyCommentResponse>("/group/request/" + std::to_string(id) + "/")->data->comments.size(), before + 1);

    const auto approved = send<QVGroupMemberResponse>(HTTPMethod::POST, "/group/3001/approve/",
                                                      {{"user_id", pending->data.back()->user->id}});
    ASSERT_TRUE(approved.success && approved.response->data);
    EXPECT_EQ(approved.response->data->user->id, pending->data.back()->user->id);
    EXPECT_EQ(get<QVGroupApplicationListResponse>("/group/3001/pending/?page_size=10000")->data.size(), 1u);
    EXPECT_EQ(group(kOwned).response->data->member_count.get(), 4);
    EXPECT_EQ(send(HTTPMethod::GET, "/group/3002/pending/", nullptr).httpStatus, 403) << "a member does not manage";
}

// The owner adds people, makes one an administrator and removes another (membership ids as
// texts); an administrator removes only ordinary members; the whole list or its first page
// comes; the owner hands the group over and may then leave it.
TEST_F(SampleGroupsTest, MembersAreAddedRemovedAndHandedOver) {
    const auto added = send<QVGroupMembersListResponse>(HTTPMethod::POST, "/group/3001/member/",
                                                        {{"user_ids", {10004, 10005}}});
    ASSERT_TRUE(added.success);
    ASSERT_EQ(added.response->data.size(), 2u);
    const std::int64_t zhang = added.response->data[0]->member_id.value_or(0);
    const std::int64_t zhao = added.response->data[1]->member_id.value_or(0);
    EXPECT_TRUE(send<QVGroupMemberResponse>(HTTPMethod::PATCH,
                                            "/group/3001/member/" + std::to_string(zhang) + "/",
                                            {{"group_role", "1"}})
                    .success);
    EXPECT_EQ(
        send(HTTPMethod::POST, "/group/3001/member/remove/", {{"member_ids", {zhao}}}).httpStatus,
        400)
        << "ids are texts";
    ASSERT_TRUE(send(HTTPMethod::POST, "/group/3001/member/remove/",
                     {{"member_ids", {std::to_string(zhao)}}})
                    .success);
    EXPECT_EQ(group(kOwned).response->data->member_count.get(), 4);
    EXPECT_EQ(
        send(HTTPMethod::POST, "/group/3003/member/remove/", {{"member_ids", {"9020"}}}).httpStatus,
        403)
        << "an administrator does not remove the owner";
    EXPECT_TRUE(
        send(HTTPMethod::POST, "/group/3003/member/remove/", {{"member_ids", {"9022"}}}).success);

    const auto page = get<QVGroupMembersListResponse>("/group/3005/member?page_size=16");
    EXPECT_EQ(page->data.size(), 16u);
    EXPECT_EQ(page->count, 303);

    EXPECT_EQ(send(HTTPMethod::POST, "/group/3002/transfer/", {{"member_id", 9011}}).httpStatus,
              403)
        << "not the owner";
    ASSERT_TRUE(send(HTTPMethod::POST, "/group/3001/transfer/", {{"member_id", zhang}}).success);
    EXPECT_EQ(group(kOwned).response->data->member_info.get()->group_role, 2);
    EXPECT_TRUE(send(HTTPMethod::POST, "/group/3001/member_quit/", nullptr).success);
}

// Two people typing the same four digits are in one group; the first hears of the second.
TEST_F(SampleGroupsTest, TheSameDigitsMakeOneGroup) {
    const auto first =
        send<QVF2FGroupResponse>(HTTPMethod::POST, "/group/facetoface/apply/", {{"code", "0427"}});
    ASSERT_TRUE(first.success && first.response->data) << first.httpStatus << " " << first.code;
    const std::int64_t id = first.response->data->group->id;
    EXPECT_EQ(first.response->data->member->group_role, 0);
    EXPECT_EQ(send(HTTPMethod::POST, "/group/facetoface/apply/", {{"code", "427"}}).httpStatus,
              400);

    const auto made =
        call<QVTokenResponse>({.method = HTTPMethod::POST,
                               .url = NetWorkCore::urlWithPath("/account/register/"),
                               .parameters = {{"account", "13900139000"},
                                              {"password", QVUtils::stringMD5("newpass9")},
                                              {"code", "123456"},
                                              {"nickname", "阿明"}},
                               .preset = NetWorkPreset::JSON,
                               .networkCheck = NetworkCheck::None});
    ASSERT_TRUE(made.success && made.response->data);
    signIn(*made.response->data->token_type, *made.response->data->access_token);
    const auto second =
        send<QVF2FGroupResponse>(HTTPMethod::POST, "/group/facetoface/apply/", {{"code", "0427"}});
    ASSERT_TRUE(second.success && second.response->data);
    EXPECT_EQ(second.response->data->group->id, id);
    EXPECT_EQ(second.response->data->group->member_count.get(), 2);
    EXPECT_EQ(second.response->data->member->group_role, 2);
}

}  // namespace
}  // namespace quelto
