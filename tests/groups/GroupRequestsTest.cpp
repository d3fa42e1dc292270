/*
 * Sends group requests through the contacts manager to a fake server and checks what an answer
 * does to the completion's arguments, the cached groups, their stored rows and the number of
 * expiry broadcasts. A test routes its answers first, then sends with a completion that writes
 * into locals, and turns the main loop before it reads them. The offline checks differ, as those
 * completions must run before the call returns. Cache and rows are compared separately, because a
 * refused request must leave both as they were.
 */
#include <gtest/gtest.h>

#include <map>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "groups/GroupTesting.h"
#include "groups/QVGroupApplication.h"
#include "services/Reachability.h"

namespace quelto {
namespace {

using testing::answer;
using testing::FakeResponse;

class GroupRequestsTest : public testing::GroupTest {
protected:
    // The defaults describe a completion that has not run: -1 is a code no case expects, so a code
    // of 0 proves that the completion wrote it.
    struct Reply {
        bool done = false;
        bool success = false;
        std::shared_ptr<QVGroup> group;
        std::int32_t code = -1;
    };

    // The completion keeps a reference to `reply`, so the Reply must outlive the request. The
    // tests declare it just before sending and see `done` set before it goes out of scope.
    QVContactsManager::GroupDetailResult into(Reply& reply) {
        return [&reply](bool success, std::shared_ptr<QVGroup> group, std::int32_t code) {
            reply = {true, success, std::move(group), code};
        };
    }
};

// The cases share one cached group and run in order. "member" has to come last, since its answer
// renames the cached group to "new" and the cases expecting "old" would fail after it.
TEST_F(GroupRequestsTest, ADetailForANonMemberSucceedsWithoutTouchingTheCache) {
    const auto cached = group(12, "old");
    manager.insertChatGroup(cached);
    struct Case {
        const char* name;
        FakeResponse response;
        bool success;
        std::int32_t code;
        bool withGroup;
        const char* cachedName;
    };
    // Code 2050001 still counts as a success and hands over a group, but leaves the cached name
    // alone, while 2050002 fails without a group. The unreadable answer and the http 401 both
    // report code 0, even though the 401 answer carries 401 in its meta as well.
    const Case cases[] = {
        {"not a member", answer(R"({"id":12,"group_name":"seen"})", 2050001), true, 2050001, true, "old"},
        {"no such group", answer(R"({"id":12,"group_name":"gone"})", 2050002), false, 2050002, false, "old"},
        {"unreadable", FakeResponse::json("[]"), false, 0, false, "old"},
        {"http 401", answer("null", 401, 401), false, 0, false, "old"},
        {"member", answer(R"({"id":12,"group_name":"new"})"), true, 200, true, "new"},
    };
    for (const Case& c : cases) {
        // Routing the same path again in each round relies on the newest answer being the one
        // served.
        server.route("GET", "/group/12/", c.response);
        Reply reply;
        // The request gets a fresh object with just the id, so the rename to "new" can reach
        // `cached` only if the manager looks the group up by id.
        manager.requestGroupDetailFromServer(*group(12), into(reply));
        finish(reply.done);
        EXPECT_EQ(reply.success, c.success) << c.name;
        EXPECT_EQ(reply.code, c.code) << c.name;
        EXPECT_EQ(reply.group != nullptr, c.withGroup) << c.name;
        EXPECT_EQ(cached->group_name.get(), c.cachedName) << c.name;
        EXPECT_EQ(storedGroup(12)->group_name.get(), c.cachedName) << c.name;
    }
    // Comparing pointers shows that the member answer was merged into the existing object, so
    // whoever holds that object sees the new name.
    EXPECT_EQ(manager.getChatGroupByID(12), cached);
    // Of the five answers just the http 401 broadcasts. The refusals and the unreadable answer do
    // not add to the count.
    EXPECT_EQ(expiries, 1);
}

TEST_F(GroupRequestsTest, QuittingRemovesTheGroupAndItsChatButNeverBroadcastsExpiry) {
    auto conversation = std::make_shared<QVConversation>();
    // Type 1 together with the group's id ties this conversation to group 5, so that quitting the
    // group has a chat to remove.
    conversation->type = 1;
    conversation->toUserOrGroup = 5;
    QVChatsManager::sharedInstance().insertConversation(conversation);
    manager.addGroupsAtom({group(5), group(6)});

    server.route("POST", "/group/6/member_quit/", answer("null", 401, 401));
    Reply failed;
    manager.requestLogoutGroup(*group(6), into(failed));
    finish(failed.done);
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.code, 0);
    // Quitting swallows the 401: it fails with code 0 and no broadcast. The transfer at the end
    // gets the same answer and does broadcast, so the two paths must not be given one shared error
    // handling.
    EXPECT_EQ(expiries, 0);

    server.route("POST", "/group/6/member_quit/", answer(R"({"id":6})", 2050005));
    Reply owner;
    manager.requestLogoutGroup(*group(6), into(owner));
    finish(owner.done);
    EXPECT_FALSE(owner.success);
    EXPECT_EQ(owner.code, 2050005);
    // This refusal hands over a group although it fails, so a caller has to go by the flag and not
    // by whether a group came. Both groups stay cached.
    EXPECT_NE(owner.group, nullptr);
    EXPECT_EQ(groupIDs(), (std::vector<std::int64_t>{5, 6}));

    server.route("POST", "/group/5/member_quit/", answer(R"({"id":5})"));
    Reply left;
    manager.requestLogoutGroup(*group(5), into(left));
    finish(left.done);
    EXPECT_TRUE(left.success);
    // Success removes four things together: the cached group, its row, its conversation and its
    // share of the count, which falls from 2 to 1.
    EXPECT_EQ(groupIDs(), std::vector<std::int64_t>{6});
    EXPECT_EQ(storedGroup(5), nullptr);
    EXPECT_TRUE(QVChatsManager::sharedInstance().getConversations().empty());
    EXPECT_EQ(manager.groupsCount.get(), 1);

    // Handing over follows the usual rule, and changes nothing here.
    server.route("POST", "/group/6/transfer/", answer("null", 401, 401));
    bool done = false;
    // Starts as true so that the check below sees the completion's own false and not the initial
    // value.
    bool success = true;
    auto heir = member(61, 7);
    manager.requestTransferGroup(*group(6), *heir, [&](bool ok) {
        success = ok;
        done = true;
    });
    finish(done);
    EXPECT_FALSE(success);
    EXPECT_EQ(expiries, 1);
    // The heir is named by member id 61. The user id 7 is not sent.
    EXPECT_EQ(lastBody(), (nlohmann::json{{"member_id", 61}}));
}

// Only the service's yes is a success: a refusal (the group gone, joined or applied already)
// fails and says why by its code.
TEST_F(GroupRequestsTest, ApplyingSucceedsOnlyOnTheServicesYesAndAReasonComesWithARefusal) {
    struct Case {
        const char* name;
        FakeResponse response;
        bool success;
        std::int32_t code;
    };
    // Each refusal's own code comes through with http 200, such as 2050004. With http 500 the meta
    // code is dropped: the answer carries 500 there too, yet the completion gets 0.
    const Case cases[] = {
        {"accepted", answer(R"({"id":8})"), true, 200},
        {"already applied", answer("null", 2050004), false, 2050004},
        {"group gone", answer("null", 2050002), false, 2050002},
        {"unreadable", FakeResponse::json("{\"meta\":1}"), false, 0},
        {"http 500", answer("null", 500, 500), false, 0},
    };
    for (const Case& c : cases) {
        server.route("POST", "/group/8/apply/", c.response);
        bool done = false;
        bool success = false;
        std::int32_t code = -1;
        manager.requestApplyForGroup(*group(8), "let me in", [&](bool ok, std::int32_t answered) {
            success = ok;
            code = answered;
            done = true;
        });
        finish(done);
        EXPECT_EQ(success, c.success) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(lastBody(), (nlohmann::json{{"comment", "let me in"}})) << c.name;
    }
}

// The three requests are in flight together and share one counting completion, so the test depends
// neither on the order of sending nor on that of the answers.
TEST_F(GroupRequestsTest, RequestsSendTheirBodiesToTheirPaths) {
    const auto cached = group(9);
    manager.insertChatGroup(cached);
    server.route("POST", "/group/9/approve/", answer(R"({"id":90,"status":0,"member":{"id":44}})"));
    // The id lies above 2147483647, the largest signed 32-bit value. Cut to 32 signed bits it
    // would print as -1294967296 and miss this route.
    server.route("POST", "/group/request/3000000000/comment/", answer(R"({"text":"hi"})"));
    server.route("PATCH", "/group/9/", answer(R"({"id":9,"group_name":"renamed"})"));
    int finished = 0;
    auto count = [&](bool ok) {
        EXPECT_TRUE(ok);
        ++finished;
    };
    QVUser applicant;
    applicant.id = 44;
    manager.requestApproveGroupApply(cached, applicant, count);
    QVGroupApplication application;
    application.id = 3000000000;  // past 32 bits' reach
    manager.requestCommentApply(application, "hi", count);
    manager.requestUpdateGroup(*cached, {{"group_name", "renamed"}, {"apply_mode", true}}, count);
    ASSERT_TRUE(world.runUntil([&] { return finished == 3; }));

    // Keyed by method and path, so a body is found whatever the order of arrival. The three keys
    // differ, so no body overwrites another.
    std::map<std::string, nlohmann::json> bodies;
    for (const auto& request : server.requests()) {
        bodies[request.method + " " + request.path] = nlohmann::json::parse(request.body);
    }
    EXPECT_EQ(bodies["POST /group/9/approve/"], (nlohmann::json{{"user_id", 44}}));
    EXPECT_EQ(bodies["POST /group/request/3000000000/comment/"], (nlohmann::json{{"text", "hi"}}));
    EXPECT_EQ(bodies["PATCH /group/9/"],
              (nlohmann::json{{"group_name", "renamed"}, {"apply_mode", true}}));
    // The approve answer holds member id 90 and user id 44. The group lists member ids, hence 90.
    EXPECT_EQ(memberIDs(*cached), std::vector<std::int64_t>{90});
    EXPECT_EQ(cached->group_name.get(), "renamed");
}

// An application's group is a thin copy: the new member joins the cached group of its id, whose
// stored row keeps its name and the viewer's membership; an uncached group stores nothing.
TEST_F(GroupRequestsTest, ApprovalAddsTheMemberToTheCachedGroupNeverToTheApplicationsCopy) {
    const auto cached = group(9, "hikers");
    // Set before the insert so that the stored row has a membership to lose. Role 0 is checked
    // again after the approval.
    cached->member_info.get()->member_id = 91;
    cached->member_info.get()->group_role = 0;
    manager.insertChatGroup(cached);
    world.loop().pump();
    server.route("POST", "/group/9/approve/", answer(R"({"id":90,"status":0,"member":{"id":44}})"));
    server.route("POST", "/group/12/approve/", answer(R"({"id":120,"status":0,"member":{"id":44}})"));
    QVUser applicant;
    applicant.id = 44;
    // Has the id of the cached group but no name or role. Writing this copy as the row would wipe
    // "hikers" and the role.
    const auto thin = group(9);
    EXPECT_TRUE(await([&](auto done) { manager.requestApproveGroupApply(thin, applicant, done); }));
    EXPECT_EQ(memberIDs(*cached), std::vector<std::int64_t>{90});
    EXPECT_TRUE(memberIDs(*thin).empty());
    const auto stored = storedGroup(9);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->group_name.get(), "hikers");
    EXPECT_EQ(stored->member_info.get()->group_role, 0);
    EXPECT_EQ(memberIDs(*stored), std::vector<std::int64_t>{90});

    // Group 12 was never cached. The approval still succeeds, but it must not create a row or a
    // cache entry from the copy.
    EXPECT_TRUE(await([&](auto done) { manager.requestApproveGroupApply(group(12), applicant, done); }));
    EXPECT_EQ(storedGroup(12), nullptr);
    EXPECT_EQ(manager.getChatGroupByID(12), nullptr);
}

TEST_F(GroupRequestsTest, WithoutNetworkCheckedRequestsFailAtOnceAndOthersStillSend) {
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    // Starts as true, so a false right after the call proves that the completion ran inside it.
    // The main loop is not turned here.
    bool listed = true;
    manager.requestChatsGroupsFromServer([&](bool ok) { listed = ok; });
    EXPECT_FALSE(listed);
    Reply detail;
    manager.requestGroupDetailFromServer(*group(1), into(detail));
    EXPECT_TRUE(detail.done);
    EXPECT_EQ(detail.code, 0);
    EXPECT_EQ(server.requestCount(), 0u);

    // Quitting does not look at the network state: with the status still NotReachable, the request
    // goes out and the fake server's answer makes it succeed.
    server.route("POST", "/group/1/member_quit/", answer(R"({"id":1})"));
    Reply left;
    manager.requestLogoutGroup(*group(1), into(left));
    finish(left.done);
    EXPECT_TRUE(left.success);
}

}  // namespace
}  // namespace quelto
