/*
 * Checks how the contacts manager keeps the followed official accounts: imported from the
 * database, merged from a server answer, and changed by following and unfollowing. Each path ends
 * in the same list, its published count and its table, so the tests compare these after a change.
 * Known accounts are updated in place and keep their object, while new ones go to the end. Server
 * calls report through a callback, and a test waits for that before it looks at the list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "people/PeopleRestTest.h"
#include "support/AllocatedBytes.h"

namespace quelto {
namespace {

using testing::FakeResponse;

using OfficialAccountsTest = testing::PeopleRestTest;

// Reduces each section to its title and nicknames, so a whole list can be compared in one
// expectation.
testing::DescribedSections describe(const QVContactsManager::OfficialAccountSections& sections) {
    return testing::describeSections(sections, [](const QVUser& account) { return account.nickname; });
}

TEST_F(OfficialAccountsTest, SectionsWithHashLastWhateverTheFriendsHold) {
    // A friend named under Z. If friends leaked into the accounts' sections, a Z would appear in
    // the result.
    contacts.addFriendsAtom({friendRecord(1, 1001, "zed")});
    contacts.importOfficialAccountsFromDB({user(1, "Apple"), user(2, "banana"), user(3, "3M"), user(4),
                                           user(5, "")});
    // Lower-case "banana" still goes under B. The digit, the account made without a nickname,
    // shown as "-", and the empty name share "#", which gives 1 + 1 + 3, the count of 5.
    EXPECT_EQ(describe(*contacts.getSortOfficialAccounts()),
              (testing::DescribedSections{{"A", {"Apple"}}, {"B", {"banana"}}, {"#", {"3M", "-", ""}}}));
    EXPECT_EQ(contacts.officialAccountsCount.get(), 5);
}

TEST_F(OfficialAccountsTest, TheFetchMergesInPlaceAndNeverRemoves) {
    // Kept by the test to compare pointers later: the list must still hold this very object, with
    // its nickname changed, so that others who hold it see the new name.
    const auto followed = user(9001, "old");
    contacts.importOfficialAccountsFromDB({followed, user(9002, "kept")});
    // 9001 is known and renamed, 9003 and 9004 are new, and 9002 is not mentioned, yet has to
    // stay.
    server.route("GET", "/account/user/followed/?page_size=10000",
                 FakeResponse::json(envelope({{{"id", 9001}, {"nickname", "new"}},
                                              {{"id", 9003}, {"nickname", "c"}},
                                              {{"id", 9004}, {"nickname", "d"}}})));
    std::vector<bool> results;
    std::vector<std::int64_t> idsAtCompletion;
    // The ids are copied inside the callback, which shows that the merge is complete by the time
    // success is reported.
    contacts.requestOfficialAccountFromServer([&](bool success) {
        results.push_back(success);
        for (const auto& account : contacts.getOfficialAccounts()) {
            idsAtCompletion.push_back(account->id);
        }
    });
    waitFor([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{true});
    // New accounts of one answer stand at the end in the reverse of its order.
    EXPECT_EQ(idsAtCompletion, (std::vector<std::int64_t>{9001, 9002, 9004, 9003}));
    EXPECT_EQ(contacts.getOfficialAccounts()[0], followed);
    EXPECT_EQ(followed->nickname, "new");
    // The rename reaches the stored row as well as the object in memory.
    EXPECT_NE(row(QVDBManager::kOfficialAccountsTable, 9001)->find("new"), std::string::npos);
    EXPECT_EQ(contacts.officialAccountsCount.get(), 4);
}

// A long answer merges in one pass: the followed list is indexed once, never copied or
// searched for each account (3,000 accounts against 3,000 followed would copy 48 KB an
// account), and keeps its order, its objects and each account once.
TEST_F(OfficialAccountsTest, ALongAnswerMergesInOnePassKeepingOrderAndObjects) {
    constexpr std::int64_t kAccounts = 3000;
    std::vector<std::shared_ptr<QVUser>> followed;
    std::vector<std::shared_ptr<QVUser>> answer;
    // The answer repeats the followed ids with new names in objects of its own, so a merge that
    // swapped objects would fail the pointer check below.
    for (std::int64_t n = 0; n < kAccounts; ++n) {
        followed.push_back(user(10000 + n, "旧"));
        answer.push_back(user(10000 + n, "新" + std::to_string(n)));
    }
    for (std::int64_t n = 0; n < kAccounts; ++n) {
        answer.push_back(user(20000 + n, "加"));
    }
    // The same new account twice: it is added once, where its last mention puts it.
    const auto twice = user(20000, "twice");
    // The answer now has 3000 + 3000 + 1 entries for 6000 different accounts.
    answer.push_back(twice);
    contacts.importOfficialAccountsFromDB(followed);
    // Both lists are built beforehand, so the bytes counted are those of the merge and not of the
    // test's own data.
    const std::optional<std::size_t> bytes =
        testing::bytesAllocatedWhile([&] { contacts.insertOfficialAccounts(answer); });

    const std::vector<std::shared_ptr<QVUser>> listed = contacts.getOfficialAccounts();
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(2 * kAccounts));
    for (std::int64_t n = 0; n < kAccounts; ++n) {
        const auto index = static_cast<std::size_t>(n);
        // Stops at the first wrong object, which keeps a shifted list from printing thousands of
        // failures.
        ASSERT_EQ(listed[index], followed[index]) << n;
        EXPECT_EQ(listed[index]->nickname, "新" + std::to_string(n));
    }
    // New accounts stand after them in the reverse of the answer's order.
    EXPECT_EQ(listed[static_cast<std::size_t>(kAccounts)], twice);
    for (std::int64_t n = 1; n < kAccounts; ++n) {
        // For n = 1, index 3001 holds id 22999, and for n = 2999, index 5999 holds 20001. Id 20000
        // is missing from this run because its later mention placed it in front.
        EXPECT_EQ(listed[static_cast<std::size_t>(kAccounts + n)]->id, 20000 + kAccounts - n);
    }
    EXPECT_EQ(contacts.officialAccountsCount.get(), 2 * kAccounts);
    EXPECT_NE(row(QVDBManager::kOfficialAccountsTable, 10000 + kAccounts - 1)->find("新"), std::string::npos);
    EXPECT_TRUE(row(QVDBManager::kOfficialAccountsTable, 20000 + kAccounts - 1));
    // Comes after the checks on order and content, so without a count only the bound on memory is
    // skipped.
    if (!bytes) {
        GTEST_SKIP() << "allocations are counted under a sanitizer only";
    }
    // Spread over 6000 accounts. A copy of the 3000 shared pointers, 16 bytes each, for every
    // account would take 48,000 bytes and break the bound clearly.
    EXPECT_LT(*bytes / (2 * kAccounts), 8192u);
}

TEST_F(OfficialAccountsTest, FollowAddsOnceAndUnfollowOfAStrangerStillSucceeds) {
    server.route("POST", "/account/user/9005/follow/", FakeResponse::json(R"({"meta":{"code":200},"data":"ok"})"));
    server.route("DELETE", "/account/user/9006/follow/", FakeResponse::json(R"({"meta":{"code":200}})"));
    std::vector<bool> results;
    const auto account = user(9005, "7-Eleven");
    contacts.requestFollowOfficialAccountToServer(account, recordInto(results));
    // The same account again, possibly before the first answer is in. Both calls must succeed and
    // still leave one entry.
    contacts.requestFollowOfficialAccountToServer(account, recordInto(results));
    waitFor([&] { return results.size() == 2; });
    EXPECT_EQ(contacts.getOfficialAccounts().size(), 1u);
    EXPECT_TRUE(row(QVDBManager::kOfficialAccountsTable, 9005));
    // The nickname starts with a digit, so its section is "#".
    EXPECT_EQ(contacts.getSortOfficialAccounts()->back().sectionTitle, "#");

    std::vector<std::int64_t> counts;
    const ObserverToken token =
        contacts.officialAccountsCount.observe([&](std::int64_t count) { counts.push_back(count); });
    // 9006 was not followed here. The server accepts the request, so the call succeeds with
    // nothing to remove.
    contacts.requestUnFollowOfficialAccountFromServer(user(9006), recordInto(results));
    waitFor([&] { return results.size() == 3; });
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    // The count is heard once in all, as 1, so the unfollow that removed nothing did not publish
    // it again.
    EXPECT_EQ(counts, std::vector<std::int64_t>{1});

    server.route("DELETE", "/account/user/9005/follow/", FakeResponse::json(R"({"meta":{"code":200}})"));
    contacts.requestUnFollowOfficialAccountFromServer(account, recordInto(results));
    waitFor([&] { return results.size() == 4; });
    EXPECT_TRUE(contacts.getOfficialAccounts().empty());
    // The stored row goes with the entry in the list, or the account would return with the next
    // import.
    EXPECT_FALSE(row(QVDBManager::kOfficialAccountsTable, 9005));
}

TEST_F(OfficialAccountsTest, ARefusedFollowChangesNothing) {
    // The refusal stands in both the HTTP status and the envelope's code. It must come back as
    // false, with the account not added beforehand.
    server.route("POST", "/account/user/9005/follow/", FakeResponse::json(R"({"meta":{"code":403}})", 403));
    std::vector<bool> results;
    contacts.requestFollowOfficialAccountToServer(user(9005, "x"), recordInto(results));
    waitFor([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(contacts.getOfficialAccounts().empty());
}

TEST_F(OfficialAccountsTest, AFriendWhoIsAFollowedAccount) {
    contacts.importOfficialAccountsFromDB({user(9001, "a")});
    // Matched by the person's id, 9001, not by the record's own id, 1. The second record has
    // person 9002, whom nobody here follows.
    EXPECT_TRUE(contacts.checkFriendIsOfficialAccount(*friendRecord(1, 9001)));
    EXPECT_FALSE(contacts.checkFriendIsOfficialAccount(*friendRecord(2, 9002)));
}

}  // namespace
}  // namespace quelto
