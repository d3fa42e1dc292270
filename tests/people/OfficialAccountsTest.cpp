#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "people/PeopleRestTest.h"

namespace quelto {
namespace {

using testing::FakeResponse;

using OfficialAccountsTest = testing::PeopleRestTest;

testing::DescribedSections describe(const QVContactsManager::OfficialAccountSections& sections) {
    return testing::describeSections(sections, [](const QVUser& account) { return account.nickname; });
}

TEST_F(OfficialAccountsTest, SectionsWithHashLastWhateverTheFriendsHold) {
    contacts.addFriendsAtom({friendRecord(1, 1001, "zed")});
    contacts.importOfficialAccountsFromDB({user(1, "Apple"), user(2, "banana"), user(3, "3M"), user(4),
                                           user(5, "")});
    EXPECT_EQ(describe(*contacts.getSortOfficialAccounts()),
              (testing::DescribedSections{{"A", {"Apple"}}, {"B", {"banana"}}, {"#", {"3M", "-", ""}}}));
    EXPECT_EQ(contacts.officialAccountsCount.get(), 5);
}

TEST_F(OfficialAccountsTest, TheFetchMergesInPlaceAndNeverRemoves) {
    const auto followed = user(9001, "old");
    contacts.importOfficialAccountsFromDB({followed, user(9002, "kept")});
    server.route("GET", "/account/user/followed/?page_size=10000",
                 FakeResponse::json(envelope({{{"id", 9001}, {"nickname", "new"}},
                                              {{"id", 9003}, {"nickname", "c"}},
                                              {{"id", 9004}, {"nickname", "d"}}})));
    std::vector<bool> results;
    std::vector<std::int64_t> idsAtCompletion;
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
    EXPECT_NE(row(QVDBManager::kOfficialAccountsTable, 9001)->find("new"), std::string::npos);
    EXPECT_EQ(contacts.officialAccountsCount.get(), 4);
}

TEST_F(OfficialAccountsTest, FollowAddsOnceAndUnfollowOfAStrangerStillSucceeds) {
    server.route("POST", "/account/user/9005/follow/", FakeResponse::json(R"({"meta":{"code":200},"data":"ok"})"));
    server.route("DELETE", "/account/user/9006/follow/", FakeResponse::json(R"({"meta":{"code":200}})"));
    std::vector<bool> results;
    const auto account = user(9005, "7-Eleven");
    contacts.requestFollowOfficialAccountToServer(account, recordInto(results));
    contacts.requestFollowOfficialAccountToServer(account, recordInto(results));
    waitFor([&] { return results.size() == 2; });
    EXPECT_EQ(contacts.getOfficialAccounts().size(), 1u);
    EXPECT_TRUE(row(QVDBManager::kOfficialAccountsTable, 9005));
    EXPECT_EQ(contacts.getSortOfficialAccounts()->back().sectionTitle, "#");

    std::vector<std::int64_t> counts;
    const ObserverToken token =
        contacts.officialAccountsCount.observe([&](std::int64_t count) { counts.push_back(count); });
    contacts.requestUnFollowOfficialAccountFromServer(user(9006), recordInto(results));
    waitFor([&] { return results.size() == 3; });
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(counts, std::vector<std::int64_t>{1});

    server.route("DELETE", "/account/user/9005/follow/", FakeResponse::json(R"({"meta":{"code":200}})"));
    contacts.requestUnFollowOfficialAccountFromServer(account, recordInto(results));
    waitFor([&] { return results.size() == 4; });
    EXPECT_TRUE(contacts.getOfficialAccounts().empty());
    EXPECT_FALSE(row(QVDBManager::kOfficialAccountsTable, 9005));
}

TEST_F(OfficialAccountsTest, ARefusedFollowChangesNothing) {
    server.route("POST", "/account/user/9005/follow/", FakeResponse::json(R"({"meta":{"code":403}})", 403));
    std::vector<bool> results;
    contacts.requestFollowOfficialAccountToServer(user(9005, "x"), recordInto(results));
    waitFor([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(contacts.getOfficialAccounts().empty());
}

TEST_F(OfficialAccountsTest, AFriendWhoIsAFollowedAccount) {
    contacts.importOfficialAccountsFromDB({user(9001, "a")});
    EXPECT_TRUE(contacts.checkFriendIsOfficialAccount(*friendRecord(1, 9001)));
    EXPECT_FALSE(contacts.checkFriendIsOfficialAccount(*friendRecord(2, 9002)));
}

}  // namespace
}  // namespace quelto
