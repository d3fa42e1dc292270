/*
 * Checks that the manager's cached groups and members, their database rows and the observed counts
 * stay in step through list answers, merges, deletions and member changes. Tests change the cache
 * through the manager and then read the row back, since the two could drift apart. Objects already
 * cached are updated in place, which is checked by comparing pointers. Ids are tried beyond 32
 * bits, and members are also inserted from several threads, where the main loop must run before
 * the result is read.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "groups/GroupTesting.h"
#include "groups/QVGroupApply.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

using testing::answer;

class GroupStoreTest : public testing::GroupTest {};

// The cache starts as 4, 3 and the answer lists 1, 2, 3. Group 4 is pruned with its row, 3 is
// merged where it stands, and 1 and 2 go in front of it, giving 1, 2, 3.
TEST_F(GroupStoreTest, TheListAnswerPrunesThenPutsNewGroupsFirstInTheServersOrder) {
    const auto c = group(3, "C");
    manager.importChatGroupFromDB({group(4, "D"), c});
    manager.insertChatGroup(group(4, "D"));  // rows for both
    manager.insertChatGroup(c);
    server.route("GET", "/group/",
                 answer(R"([{"id":1,"group_name":"A"},{"id":2,"group_name":"B"},
                             {"id":3,"group_name":"C2"}])"));

    bool done = false;
    bool succeeded = false;
    manager.requestChatsGroupsFromServer([&](bool success) {
        succeeded = success;
        done = true;
    });
    finish(done);

    EXPECT_TRUE(succeeded);
    EXPECT_EQ(server.requests().back().query, "page_size=100000");
    EXPECT_EQ(groupIDs(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(manager.getChatGroupByID(3), c) << "merged in place";
    EXPECT_EQ(c->group_name.get(), "C2");
    EXPECT_EQ(manager.groupsCount.get(), 3);
    EXPECT_EQ(storedGroup(4), nullptr);
    ASSERT_NE(storedGroup(1), nullptr);

    // A newer copy of a cached group keeps the order.
    manager.addGroupsAtom({group(3, "C3")});
    EXPECT_EQ(groupIDs(), (std::vector<std::int64_t>{1, 2, 3}));
}

// The incoming copy has no members. The row must be written from the merged cached group, for
// writing the copy itself would lose members 70 and 71.
TEST_F(GroupStoreTest, AMergedGroupKeepsItsCachedMembersInItsRow) {
    const auto cached = group(7, "old");
    manager.insertChatGroup(cached);
    manager.insertMembers({member(70, 100), member(71, 101)}, cached);

    manager.addGroupsAtom({group(7, "new")});  // a copy without members

    const auto row = storedGroup(7);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->group_name.get(), "new");
    EXPECT_EQ(memberIDs(*row), (std::vector<std::int64_t>{70, 71}));
    EXPECT_EQ(row->group_members_count.get(), 2);
}

TEST_F(GroupStoreTest, GroupsWhoseIdsDifferOnlyAbove32BitsStayTwoGroups) {
    constexpr std::int64_t kLow = 5;
    // This is 4294967301. Its low 32 bits are 5, the same as kLow, so a comparison in 32 bits
    // would take the two for one group.
    constexpr std::int64_t kHigh = kLow + (std::int64_t{1} << 32);
    manager.addGroupsAtom({group(kLow, "low"), group(kHigh, "high")});
    EXPECT_EQ(manager.groupsCount.get(), 2);
    EXPECT_EQ(manager.getChatGroupByID(kHigh)->group_name.get(), "high");
    EXPECT_EQ(manager.getChatGroupByID(kLow)->group_name.get(), "low");

    // The argument lists the groups to keep, not those to remove. Comparing in 32 bits would spare
    // kLow as well.
    manager.cleanChatGroups({group(kHigh)});
    EXPECT_EQ(groupIDs(), std::vector<std::int64_t>{kHigh});
    EXPECT_NE(storedGroup(kHigh), nullptr);
    EXPECT_EQ(storedGroup(kLow), nullptr);

    // Puts the low id back, so that deleting the high one has a neighbour it could wrongly remove.
    manager.insertChatGroup(group(kLow));
    manager.deleteChatGroup(*group(kHigh));
    EXPECT_EQ(groupIDs(), std::vector<std::int64_t>{kLow});
}

TEST_F(GroupStoreTest, DeletingAGroupRemovesItsRowAndConversationAndAlwaysRecounts) {
    auto& chats = QVChatsManager::sharedInstance();
    auto conversation = std::make_shared<QVConversation>();
    conversation->type = 1;
    conversation->toUserOrGroup = 9;
    chats.insertConversation(conversation);
    manager.addGroupsAtom({group(9), group(10)});

    std::vector<std::int64_t> counts;
    // The observer writes into `counts` by reference. `counts` is declared first and so is
    // destroyed after the token.
    ObserverToken watching = manager.groupsCount.observe([&](std::int64_t n) { counts.push_back(n); });
    // Nothing matches id 11, so both groups and the conversation of group 9 must survive this
    // call.
    manager.deleteChatGroup(*group(11));  // not cached
    EXPECT_TRUE(chats.getConversations().size() == 1);
    manager.deleteChatGroup(*group(9));

    EXPECT_EQ(counts, (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(storedGroup(9), nullptr);
    EXPECT_TRUE(chats.getConversations().empty());
}

TEST_F(GroupStoreTest, MembersAreUpsertedByMemberIdAndOnlyWhileActive) {
    const auto cached = group(20);
    manager.insertChatGroup(cached);
    const auto first = member(1, 100);
    manager.insertMembers({first, member(2, 101)}, cached);

    // Carries just an id and an alias. The alias is copied over, while the missing user must not
    // erase the cached one.
    auto update = std::make_shared<QVGroupMember>();
    update->member_id = 1;
    update->alias = "boss";
    manager.insertMembers({update, member(3, 102, 1)}, cached);  // the second has left
    EXPECT_EQ(memberIDs(*cached), (std::vector<std::int64_t>{1, 2}));
    // The update went into the existing object, so pointers to a member stay good across upserts.
    EXPECT_EQ(manager.getMember(1, *cached), first);
    EXPECT_EQ(first->alias, "boss");
    EXPECT_EQ(first->user->id, 100) << "a copy without a user keeps the user";
    EXPECT_EQ(manager.getMemberByUserID(101, *cached)->member_id, 2);
    // The viewer is looked up by user id. Member id 1 equals kMe here, but that member's user is
    // 100, so there is no match until member 4 comes with user kMe.
    EXPECT_EQ(manager.getMemberOfMeInGroup(*cached), nullptr);
    manager.insertMember(member(4, kMe), cached);
    EXPECT_EQ(manager.getMemberOfMeInGroup(*cached)->member_id, 4);

    // An update for nobody changes no member but still recounts and writes the row.
    manager.updateMember(member(99, 5), cached);
    EXPECT_EQ(memberIDs(*cached), (std::vector<std::int64_t>{1, 2, 4}));
    EXPECT_EQ(cached->group_members_count.get(), 3);
    // Updating a known member replaces its user: member 2 goes from user 101 to 555.
    manager.updateMember(member(2, 555), cached);
    EXPECT_EQ(manager.getMember(2, *cached)->user->id, 555);

    // The user id 0 matches nobody, which shows that deletion goes by member id alone.
    manager.deleteMember(*member(1, 0), cached);
    EXPECT_EQ(memberIDs(*storedGroup(20)), (std::vector<std::int64_t>{2, 4}));
    // The list names the members that still exist, so an empty one removes them all and brings the
    // count to 0.
    manager.removeUnExistMember({}, cached);
    EXPECT_TRUE(memberIDs(*storedGroup(20)).empty());
    EXPECT_EQ(cached->group_members_count.get(), 0);
}

TEST_F(GroupStoreTest, TheApplicationBadgeOfAGroupIsFoundById) {
    auto apply = std::make_shared<QVGroupApply>();
    apply->group = group(30);
    apply->alertCount = 2;
    manager.importApplicationFromDB({apply});
    EXPECT_EQ(manager.getApplyedGroup(*group(30)), apply);
    // The low 32 bits of this id are 30, so a shortened comparison would find the wrong badge.
    EXPECT_EQ(manager.getApplyedGroup(*group(30 + (std::int64_t{1} << 32))), nullptr);
}

// Answers and push events upsert members from several threads at once: each member must end
// up cached exactly once, once the changes have reached the main thread.
TEST_F(GroupStoreTest, MembersUpsertedFromManyThreadsAtOnceAreCachedOnce) {
    // Eight threads insert the same 200 members, 1600 upserts in all, and 200 must remain.
    constexpr int kThreads = 8;
    constexpr int kMembers = 200;
    std::vector<std::shared_ptr<QVGroupMember>> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back(member(i, 1000 + i));
    }
    // Each round takes a new empty group, ids 40 to 42, so the threads compete over first
    // insertion three times.
    for (std::int64_t round = 0; round < 3; ++round) {
        const auto shared = group(40 + round);
        testing::runOnThreadsAtOnce(kThreads, [&](int) { manager.insertMembers(members, shared); });
        // The count is right only after the main loop has applied the queued changes.
        world.loop().pump();
        EXPECT_EQ(shared->group_members.count(), static_cast<std::size_t>(kMembers));
    }
}

}  // namespace
}  // namespace quelto
