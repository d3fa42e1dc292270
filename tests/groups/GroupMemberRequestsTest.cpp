/*
 * Sends the manager's group and member requests to a fake server and checks what reaches the
 * cached group, its stored row and the request bodies. A test routes an answer, sends the request,
 * waits for the callback and then compares ids, counts and record fields. A later route for the
 * same method and path takes the place of the earlier one, which is how one test plays refusal and
 * success in turn. The tests work on one cached group object, so rounds that repeat in a loop
 * first put its member list back to a known state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>

#include "core/QVPage.h"
#include "core/RestRequest.h"
#include "groups/GroupTesting.h"
#include "people/QVFriend.h"
#include "support/AllocatedBytes.h"

namespace quelto {
namespace {

using testing::answer;
using testing::FakeResponse;

// Starts each test with group 12 already in the manager's cache. The group is a member with an
// initializer, so it exists before the constructor body hands it to the manager, although it is
// declared last.
class GroupMemberRequestsTest : public testing::GroupTest {
protected:
    GroupMemberRequestsTest() { manager.insertChatGroup(shared); }

    // Builds the bare JSON array of member records from pairs of membership id and user id: {70,
    // 7} becomes {"id":70,"status":0,"member":{"id":7}}. There is no envelope around it, so
    // callers splice it in after "data": or pass it to answer().
    static std::string members(const std::vector<std::pair<int, int>>& memberAndUser) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [memberID, userID] : memberAndUser) {
            list.push_back({{"id", memberID}, {"status", 0}, {"member", {{"id", userID}}}});
        }
        return list.dump();
    }

    const std::shared_ptr<QVGroup> shared = group(12, "G");
};

// The two pages overlap on purpose: the first holds members 1 and 2, the second 2 and 3. The
// result 1, 2, 3 shows that a repeated id is merged and that a page, unlike a whole list, drops
// nobody it does not name.
TEST_F(GroupMemberRequestsTest, PagesOf16FollowNextAndOnlyAdd) {
    // The link is absolute and built on the fake server's own base URL, so following it leads back
    // to the route for page 2 below.
    const std::string next = server.baseURL() + "/group/12/member?page=2&page_size=16";
    server.route("GET", "/group/12/member?page_size=16",
                 FakeResponse::json(R"({"meta":{"code":200},"count":40,
                     "page":{"total_page":2,"next":")" + next + R"("},"data":)" +
                                    members({{1, 101}, {2, 102}}) + "}"));
    server.route("GET", "/group/12/member?page=2&page_size=16",
                 FakeResponse::json(R"({"meta":{"code":200},"count":40,"page":{"total_page":2},
                     "data":)" + members({{2, 102}, {3, 103}}) + "}"));

    // Collects what the callback delivers. The count starts at 0, so the -1 expected after a
    // refusal must have come from the callback and not from the default.
    struct Page {
        bool done = false;
        bool success = false;
        std::shared_ptr<QVPage> page;
        std::int64_t count = 0;
    };
    // The callback keeps a reference to the Page, which therefore has to outlive the request; the
    // tests call finish() on its done flag before the Page leaves scope.
    auto into = [](Page& page) {
        return [&page](bool ok, std::shared_ptr<QVPage> answered, std::int64_t count) {
            page = {true, ok, std::move(answered), count};
        };
    };
    Page first;
    manager.requestChatsGroupsMembersInPageFromServer(shared, into(first));
    finish(first.done);
    ASSERT_TRUE(first.success);
    EXPECT_EQ(server.requests().back().path, "/group/12/member");  // no "/" before "?"
    EXPECT_EQ(first.count, 40) << "the whole group's count, not the page's";
    ASSERT_TRUE(first.page && first.page->next);

    Page second;
    manager.requestNextPageChatsGroupMembersInPageFromServer(shared, *first.page, into(second));
    finish(second.done);
    ASSERT_TRUE(second.success);
    EXPECT_FALSE(second.page->next) << "the last page";
    EXPECT_EQ(memberIDs(*shared), (std::vector<std::int64_t>{1, 2, 3}));
    // This counts the members cached here, 3 after both pages, and is separate from the 40 the
    // server reports for the group.
    EXPECT_EQ(shared->group_members_count.get(), 3);

    // The refusal sits in meta.code while the HTTP request itself succeeds; the callback must
    // still report failure, with no page and a count of -1.
    server.route("GET", "/group/12/member?page_size=16", answer("[]", 404));
    Page refused;
    manager.requestChatsGroupsMembersInPageFromServer(shared, into(refused));
    finish(refused.done);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.page, nullptr);
    EXPECT_EQ(refused.count, -1);
}

// The cache starts with members 1 and 3 and the answer lists 1 and 2, so one call has to update 1,
// add 2 and drop 3.
TEST_F(GroupMemberRequestsTest, TheWholeListPrunesMembersThatLeft) {
    const auto a = member(1, 101);
    manager.insertMembers({a, member(3, 103)}, shared);
    server.route("GET", "/group/12/member?page_size=100000",
                 answer(R"([{"id":1,"status":0,"alias":"A2","member":{"id":101}},
                            {"id":2,"status":0,"member":{"id":102}}])"));

    EXPECT_TRUE(await([&](auto done) { manager.requestChatsGroupsMembersFromServer(shared, done); }));
    EXPECT_EQ(memberIDs(*shared), (std::vector<std::int64_t>{1, 2}));
    // Compares pointers: the cached record is updated in place, so code already holding it sees
    // the new alias.
    EXPECT_EQ(manager.getMember(1, *shared), a);
    EXPECT_EQ(a->alias, "A2");
    EXPECT_EQ(shared->group_members_count.get(), 2);
    EXPECT_EQ(memberIDs(*storedGroup(12)), (std::vector<std::int64_t>{1, 2}));
}

// A whole list asked for before a change made here and answered after it predates the change:
// it takes back neither a member added nor a member removed meanwhile.
TEST_F(GroupMemberRequestsTest, AWholeListAskedBeforeAChangeHereDoesNotUndoIt) {
    // Only the user id is filled in, since adding friends sends user ids. The membership id, 70
    // for user 7, comes back in the answer.
    auto friendWithID = [](std::int64_t userID) {
        auto record = std::make_shared<QVFriend>();
        record->friend_info = std::make_shared<QVUser>();
        record->friend_info->id = userID;
        return record;
    };
    struct Case {
        const char* name;
        std::function<bool()> change;
        std::vector<std::int64_t> after;
    };
    const Case cases[] = {
        {"added", [&] { return await([&](auto done) { manager.requestAddFriends({friendWithID(7)}, shared, done); }); },
         {1, 3, 70}},
        {"removed", [&] { return await([&](auto done) { manager.requestDeleteMembers({manager.getMember(3, *shared)}, shared, done); }); },
         {1}},
    };
    for (const Case& c : cases) {
        // Back to members 1 and 3 for each round; otherwise member 70 from the "added" round would
        // still be there in the "removed" round.
        shared->group_members.replaceAllObjects({});
        manager.insertMembers({member(1, 101), member(3, 103)}, shared);
        FakeResponse olderList = answer(R"([{"id":1,"status":0,"member":{"id":101}},
                                            {"id":3,"status":0,"member":{"id":103}}])");
        // The list answer waits until release(), which lets the change below finish first. It
        // still names exactly members 1 and 3, so applying it blindly would drop 70 in the first
        // round and bring 3 back in the second.
        olderList.held = true;
        server.route("GET", "/group/12/member?page_size=100000", olderList);
        server.route("POST", "/group/12/member/", answer(members({{70, 7}})));
        server.route("POST", "/group/12/member/remove/", answer(R"({"id":12})"));
        const std::size_t asked = server.requests().size();
        bool listed = false;
        manager.requestChatsGroupsMembersFromServer(shared, [&](bool) { listed = true; });
        // The list request must have reached the server before the change is made; without this
        // wait the order asked, changed, answered would not be certain.
        ASSERT_TRUE(world.runUntil([&] { return server.requests().size() == asked + 1; })) << c.name;

        EXPECT_TRUE(c.change()) << c.name;
        server.release();
        finish(listed);
        EXPECT_EQ(memberIDs(*shared), c.after) << c.name;
        EXPECT_EQ(memberIDs(*storedGroup(12)), c.after) << c.name;
    }
}

// The group list and a group's whole member list fail unread past what a whole list may hold.
TEST_F(GroupMemberRequestsTest, AWholeListPastItsBoundFailsUnread) {
    // The data inside is well formed, so if such an answer were read after all, member 1 or group
    // 13 would turn up in the checks below.
    const auto oversized = [](const std::string& data) {
        return FakeResponse::oversizedJson(data, RestRequest::kMaxAnswerBytes);
    };
    server.route("GET", "/group/12/member?page_size=100000", oversized(members({{1, 101}})));
    server.route("GET", "/group/?page_size=100000", oversized(R"([{"id":13,"group_name":"new"}])"));
    EXPECT_FALSE(await([&](auto done) { manager.requestChatsGroupsMembersFromServer(shared, done); }));
    EXPECT_FALSE(await([&](auto done) { manager.requestChatsGroupsFromServer(done); }));
    EXPECT_TRUE(memberIDs(*shared).empty());
    EXPECT_EQ(groupIDs(), std::vector<std::int64_t>{12});
}

// A whole member list and a whole group list merge in one pass: the cached list is indexed
// once, never copied for each record (3,000 against 3,000 cached would copy 48 KB a record).
TEST_F(GroupMemberRequestsTest, AWholeListMergesWithoutACopyOfTheListPerRecord) {
    constexpr std::int64_t kRecords = 3000;
    std::vector<std::shared_ptr<QVGroupMember>> listed;
    std::vector<std::shared_ptr<QVGroup>> groups;
    for (std::int64_t n = 0; n < kRecords; ++n) {
        listed.push_back(member(n + 1, 1000 + n));
        groups.push_back(group(100 + n, "圈子"));
    }
    // The first merge fills the cache outside the measurement. The measured second one then meets
    // 3,000 known records, the case where a copy per record would be costly.
    manager.insertMembers(listed, shared);
    manager.addGroupsAtom(groups);
    const std::optional<std::size_t> bytes = testing::bytesAllocatedWhile([&] {
        manager.insertMembers(listed, shared);
        manager.addGroupsAtom(groups);
    });
    EXPECT_EQ(memberIDs(*shared).size(), static_cast<std::size_t>(kRecords));
    // One more than was added, because the fixture's group 12 is in the cache too.
    EXPECT_EQ(groupIDs().size(), static_cast<std::size_t>(kRecords + 1));
    EXPECT_EQ(groupIDs().front(), 100) << "new groups first, in the list's order";
    // Without a count of allocations only the byte limit is skipped; the checks of the merged
    // lists above have already run.
    if (!bytes) {
        GTEST_SKIP() << "allocations are counted under a sanitizer only";
    }
    // Averages over both lists, 6,000 records. If just one of the two merges copied 48 KB a
    // record, the average would still be about 24 KB, well over the limit.
    EXPECT_LT(*bytes / (2 * kRecords), 8192u);
}

// A 404 counts as success in both forms and the members leave the cache, but the count differs:
// with meta.code 404 it falls from 10 to 7, with an HTTP 404 it stays at 10. Other failures leave
// both members and count alone.
TEST_F(GroupMemberRequestsTest, RemovingMembersCountsAMemberAlreadyGoneAsRemoved) {
    struct Case {
        const char* name;
        FakeResponse response;
        bool success;
        bool removed;
        std::int64_t memberCount;
    };
    const Case cases[] = {
        {"removed", answer(R"({"id":12})"), true, true, 7},
        {"404 in the answer", answer("null", 404), true, true, 7},
        {"404 in an error body", answer("null", 404, 404), true, true, 10},
        {"http 500", answer("null", 500, 500), false, false, 10},
        {"declined", answer("null", 403), false, false, 10},
    };
    for (const Case& c : cases) {
        const std::vector<std::shared_ptr<QVGroupMember>> doomed{member(12, 1), member(15, 2),
                                                                 member(16, 3)};
        // Member 11 is not in the request and has to survive every case.
        shared->group_members.replaceAllObjects({member(11, 9)});
        manager.insertMembers(doomed, shared);
        // Set to 10 although four members are cached, so the expected 7 can only come from
        // lowering member_count by the three removed, not from counting the list.
        shared->member_count.set(10);
        server.route("POST", "/group/12/member/remove/", c.response);

        EXPECT_EQ(await([&](auto done) { manager.requestDeleteMembers(doomed, shared, done); }),
                  c.success)
            << c.name;
        // Membership ids travel as decimal text here, while the user ids sent when adding friends
        // are numbers.
        EXPECT_EQ(lastBody(), (nlohmann::json{{"member_ids", {"12", "15", "16"}}})) << c.name;
        const std::vector<std::int64_t> left =
            c.removed ? std::vector<std::int64_t>{11} : std::vector<std::int64_t>{11, 12, 15, 16};
        EXPECT_EQ(memberIDs(*shared), left) << c.name;
        EXPECT_EQ(shared->member_count.get(), c.memberCount) << c.name;
        EXPECT_EQ(storedGroup(12)->member_count.get(), c.memberCount) << c.name;
    }
    EXPECT_EQ(expiries, 0);
}

// Two friends are asked for, but the answer carries three records and a count of 3. The member
// count goes from 5 to 7, by the two asked, while all three records enter the cache.
TEST_F(GroupMemberRequestsTest, AddingFriendsRaisesTheCountByTheNumberAsked) {
    std::vector<std::shared_ptr<QVFriend>> friends;
    for (std::int64_t userID : {7, 9}) {
        auto record = std::make_shared<QVFriend>();
        record->friend_info = std::make_shared<QVUser>();
        record->friend_info->id = userID;
        friends.push_back(record);
    }
    shared->member_count.set(5);
    server.route("POST", "/group/12/member/",
                 FakeResponse::json(R"({"meta":{"code":201},"count":3,"data":)" +
                                    members({{70, 7}, {90, 9}, {91, 10}}) + "}"));

    EXPECT_TRUE(await([&](auto done) { manager.requestAddFriends(friends, shared, done); }));
    EXPECT_EQ(lastBody(), (nlohmann::json{{"user_ids", {7, 9}}}));
    EXPECT_TRUE(lastBody()["user_ids"][0].is_number());
    EXPECT_EQ(shared->member_count.get(), 7);
    EXPECT_EQ(storedGroup(12)->member_count.get(), 7);
    EXPECT_EQ(memberIDs(*shared), (std::vector<std::int64_t>{70, 90, 91}));
}

// The new role, mute switch or alias reaches the shared record only once the server accepted
// it; a 404 that comes as an HTTP failure is a refusal too.
TEST_F(GroupMemberRequestsTest, ARefusedMemberChangeLeavesTheSharedRecordAsItWas) {
    const auto record = member(30, 300);
    record->group_role = 2;
    record->alias = "before";
    record->disturb_mode = false;
    manager.insertMembers({record}, shared);

    // Three forms of refusal: HTTP 404, HTTP 500, and meta.code 403 inside an HTTP success. The
    // requested values differ from the ones set above, so a write made too early would show.
    for (FakeResponse refusal : {answer("null", 404, 404), answer("null", 500, 500), answer("null", 403)}) {
        server.route("PATCH", "/group/12/member/30/", refusal);
        EXPECT_FALSE(await([&](auto done) { manager.requestUpdateMemberAdmin(record, shared, 1, done); }));
        // The role is passed as a number but sent as text; the mute switch below goes out as a
        // JSON boolean.
        EXPECT_EQ(lastBody(), (nlohmann::json{{"group_role", "1"}}));
        EXPECT_FALSE(await([&](auto done) { manager.requestUpdateMember(record, shared, "after", done); }));
        EXPECT_EQ(lastBody(), (nlohmann::json{{"alias", "after"}}));
        EXPECT_FALSE(
            await([&](auto done) { manager.requestUpdateMemberDisturbMode(record, shared, true, done); }));
        EXPECT_EQ(lastBody(), (nlohmann::json{{"disturb_mode", true}}));
        EXPECT_EQ(record->group_role, 2);
        EXPECT_EQ(record->alias, "before");
        EXPECT_EQ(record->disturb_mode, false);
        EXPECT_EQ(storedGroup(12)->group_members.objectAtIndex(0)->alias, "before");
    }

    std::vector<std::optional<std::int64_t>> counts;
    ObserverToken watching =
        shared->member_count.observe([&](const auto& count) { counts.push_back(count); });
    // This answer names only the id and the role and also serves the two requests that follow. The
    // new alias and mute switch expected there must therefore come from the request's own values.
    server.route("PATCH", "/group/12/member/30/", answer(R"({"id":30,"group_role":1})"));
    EXPECT_TRUE(await([&](auto done) { manager.requestUpdateMemberAdmin(record, shared, 1, done); }));
    EXPECT_EQ(record->group_role, 1);
    // Checked before the alias and mute requests are sent, so the single set belongs to the role
    // change.
    EXPECT_EQ(counts.size(), 1u) << "the member list rebuilds on a set of member_count";
    EXPECT_TRUE(await([&](auto done) { manager.requestUpdateMember(record, shared, "after", done); }));
    EXPECT_EQ(storedGroup(12)->group_members.objectAtIndex(0)->alias, "after");
    EXPECT_TRUE(
        await([&](auto done) { manager.requestUpdateMemberDisturbMode(record, shared, true, done); }));
    EXPECT_EQ(record->disturb_mode, true);
}

// A change of another member answered with meta.code 404 in an HTTP success: the member is gone.
// The change counts as made, but nothing of the member goes back into the cache or the group's
// row, not even a record the answer carries; the member lists are told to rebuild.
TEST_F(GroupMemberRequestsTest, AMemberChangeAnsweredGoneSucceedsAndLeavesTheMemberOut) {
    using Send = std::function<void(const std::shared_ptr<QVGroupMember>&, QVContactsManager::GroupResult)>;
    // The request is held as a function, so the same setup and checks serve each case; the cases
    // differ in whether the answer carries a member record.
    struct Case {
        const char* name;
        Send send;
        std::string answered;
    };
    const Case cases[] = {
        {"role, no record", [&](const auto& record, auto done) { manager.requestUpdateMemberAdmin(record, shared, 1, done); },
         "null"},
        {"role, with a record",
         [&](const auto& record, auto done) { manager.requestUpdateMemberAdmin(record, shared, 1, done); },
         R"({"id": 30, "status": 0, "group_role": 1, "member": {"id": 300}})"},
    };
    for (const Case& c : cases) {
        const auto record = member(30, 300);
        record->group_role = 2;
        record->alias = "before";
        record->disturb_mode = false;
        shared->group_members.replaceAllObjects({});
        // Member 31 is a bystander: it must remain when 30 goes, which tells removing one member
        // from emptying the list.
        manager.insertMembers({member(31, 301), record}, shared);
        server.route("PATCH", "/group/12/member/30/", answer(c.answered, 404));
        int memberCountSets = 0;
        ObserverToken watching = shared->member_count.observe([&](const auto&) { ++memberCountSets; });

        EXPECT_TRUE(await([&](auto done) { c.send(record, done); })) << c.name;
        EXPECT_EQ(memberIDs(*shared), std::vector<std::int64_t>{31}) << c.name;
        EXPECT_EQ(shared->group_members_count.get(), 1) << c.name;
        EXPECT_EQ(memberIDs(*storedGroup(12)), std::vector<std::int64_t>{31}) << c.name;
        // The caller's record has left the cache but is still held here; it keeps its old values,
        // even when the answer carried group_role 1.
        EXPECT_EQ(record->group_role, 2) << c.name;
        EXPECT_EQ(record->alias, "before") << c.name;
        EXPECT_EQ(record->disturb_mode, false) << c.name;
        EXPECT_EQ(memberCountSets, 1) << c.name << ": the member lists rebuild";
    }
    EXPECT_EQ(expiries, 0);

    // The user's own mute and alias answered so are kept, as accepted.
    const struct {
        const char* name;
        Send send;
        std::string answered;
    } own[] = {
        {"mute", [&](const auto& record, auto done) { manager.requestUpdateMemberDisturbMode(record, shared, true, done); },
         "null"},
        {"alias", [&](const auto& record, auto done) { manager.requestUpdateMember(record, shared, "after", done); },
         R"({"id": 12})"},
    };
    // Nothing in the setup marks member 30 as the user's own. The ids are the same as in the role
    // cases above, so it is the kind of request sent that decides whether a 404 removes the member
    // or keeps it.
    for (const auto& c : own) {
        const auto record = member(30, 300);
        record->disturb_mode = false;
        record->alias = "before";
        shared->group_members.replaceAllObjects({});
        manager.insertMembers({member(31, 301), record}, shared);
        server.route("PATCH", "/group/12/member/30/", answer(c.answered, 404));
        EXPECT_TRUE(await([&](auto done) { c.send(record, done); })) << c.name;
        // The case's name selects the expected values: "mute" expects the switch on and the alias
        // unchanged, "alias" the reverse. Renaming a case changes what is checked.
        EXPECT_EQ(record->disturb_mode, std::string(c.name) == "mute") << c.name;
        EXPECT_EQ(record->alias, std::string(c.name) == "alias" ? "after" : "before") << c.name;
        const std::vector<std::int64_t> kept = memberIDs(*shared);
        EXPECT_NE(std::find(kept.begin(), kept.end(), 30), kept.end()) << c.name << ": the member stays";
    }
}

}  // namespace
}  // namespace quelto
