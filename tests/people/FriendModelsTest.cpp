/*
 * Checks how friend records are read from JSON, written back, named and merged. Most tests build
 * records through one parsing helper and then call the model directly, with no screen or server
 * involved. The merge tests matter most: a cached record takes over the values of a newer one
 * while the user object it shares with other holders stays the same object. The remaining tests
 * cover the status texts, the display name and the list, match and operation answers that wrap the
 * records.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/JsonMapper.h"
#include "people/QVFriend.h"
#include "people/QVFriendAddResultResponse.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Unreadable JSON
// therefore gives a failure message and a null pointer, which callers dereference without a check.
std::shared_ptr<QVFriend> record(const nlohmann::json& json) {
    auto friendRecord = fromJson<QVFriend>(json);
    EXPECT_TRUE(friendRecord) << json;
    return friendRecord;
}

using FriendTextTest = testing::WorldTest;

// Codes 4 and 5 mark the upper edge of the known range and -1 the lower; outside it there is no
// text at all rather than an empty one.
TEST_F(FriendTextTest, StatusTextForTheFiveCodesOnly) {
    EXPECT_EQ(QVFriend::getStatusString(0), "FRIEND_STATUS_ADDED");
    EXPECT_EQ(QVFriend::getStatusString(3), "FRIEND_STATUS_DENIED");
    EXPECT_EQ(QVFriend::getStatusString(4), "FRIEND_STATUS_STRANGER");
    EXPECT_EQ(QVFriend::getStatusString(5), std::nullopt);
    EXPECT_EQ(QVFriend::getStatusString(-1), std::nullopt);
}

TEST(FriendModelsTest, CopyFriendMergesIntoTheSameUserObject) {
    auto cached = record({{"id", 10},
                          {"status", 2},
                          {"alias", "old"},
                          {"comment", "hi"},
                          {"disturb_mode", true},
                          {"friend", {{"id", 7}, {"nickname", "王"}, {"location", "北京"}}}});
    // Kept from before the merge to show that the user is updated in place: anyone holding this
    // pointer sees the new nickname without fetching the record again.
    const std::shared_ptr<QVUser> user = cached->friend_info;
    cached->copyFriend(*record({{"id", 10},
                                {"status", 0},
                                {"phone_name", "Wang"},
                                {"friend", {{"id", 7}, {"nickname", "老王"}}}}));

    EXPECT_EQ(cached->friend_info, user);
    EXPECT_EQ(user->nickname, "老王");
    // The merge replaces rather than fills in: whatever the newer record lacks is cleared, here
    // the location, alias, comment and disturb mode.
    EXPECT_EQ(user->location, std::nullopt);
    // The newer user JSON carries no friend_status; the 0 comes from the status of the record
    // around it.
    EXPECT_EQ(user->friend_status, 0);
    EXPECT_EQ(cached->status, 0);
    EXPECT_EQ(cached->alias, std::nullopt);
    EXPECT_EQ(cached->comment, std::nullopt);
    EXPECT_EQ(cached->disturb_mode, std::nullopt);
    EXPECT_EQ(cached->phone_name, "Wang");
}

TEST(FriendModelsTest, CopyFriendWithoutAUserLeavesTheSharedUserAlone) {
    auto cached = record({{"id", 10}, {"status", 2}, {"friend", {{"id", 7}, {"nickname", "王"}}}});
    // Without a user in the newer record, the cached user keeps its id and nickname, but the new
    // status is still passed on to it.
    cached->copyFriend(*record({{"id", 10}, {"status", 0}}));
    EXPECT_EQ(cached->friend_info->id, 7);
    EXPECT_EQ(cached->friend_info->nickname, "王");
    EXPECT_EQ(cached->friend_info->friend_status, 0);

    auto withoutUser = record({{"id", 11}});
    // The other way round, a record that has no user does not adopt the one it is merged with.
    withoutUser->copyFriend(*record({{"id", 11}, {"friend", {{"id", 8}}}}));
    EXPECT_EQ(withoutUser->friend_info, nullptr);
}

TEST(FriendModelsTest, AMergedNewAliasTellsTheRecordsObservers) {
    auto cached = record({{"id", 1}, {"alias", "老王"}, {"friend", {{"id", 7}}}});
    int told = 0;
    ObserverToken observation = cached->aliasChanged.observe([&] { ++told; });
    // The status changes but the alias is equal, so observers hear nothing; only a different alias
    // notifies them, once.
    cached->copyFriend(*record({{"id", 1}, {"alias", "老王"}, {"status", 0}}));
    EXPECT_EQ(told, 0);
    cached->copyFriend(*record({{"id", 1}, {"alias", "王哥"}}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(cached->alias, "王哥");
}

TEST(FriendModelsTest, AliasAndDisplayName) {
    auto noAlias = record({{"id", 1}, {"friend", {{"id", 7}, {"nickname", "王"}}}});
    EXPECT_EQ(noAlias->getFriendDisplayName(), "王");
    // An absent alias reads as an empty string here and is written as one, whereas a merge from a
    // record without an alias leaves it nullopt. Code that checks for an alias has to handle both.
    EXPECT_EQ(noAlias->alias, "");
    EXPECT_EQ(toJson(*noAlias)["alias"], "");

    auto named =
        record({{"id", 2}, {"alias", "老王"}, {"friend", {{"id", 7}, {"nickname", "王"}}}});
    EXPECT_EQ(named->getFriendDisplayName(), "老王");
    // With neither an alias nor a user there is no name to fall back on.
    EXPECT_EQ(record({{"id", 3}})->getFriendDisplayName(), std::nullopt);
}

TEST(FriendModelsTest, TheUserTravelsUnderTheKeyFriend) {
    auto friendRecord = record({{"id", 1}, {"friend", {{"id", 7}}}});
    const nlohmann::json written = toJson(*friendRecord);
    EXPECT_EQ(written["friend"]["id"], 7);
    EXPECT_FALSE(written.contains("friend_info"));

    // Two levels share the key: the outer "friend" is the record with id 3, the inner one its user
    // with id 9.
    auto result = fromJsonText<QVFriendAddResultResponse>(
        R"({"approved": 1, "friend": {"id": 3, "status": 0, "friend": {"id": 9}}})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->approved, 1);
    EXPECT_EQ(result->friend_info->friend_info->id, 9);
}

TEST(FriendModelsTest, ListAnswersReadTheirPage) {
    auto list = fromJsonText<QVFriendListResponse>(R"({
        "count": 2, "meta": {"code": 200}, "page": {"total_page": 1, "next": null},
        "data": [{"id": 1, "friend": {"id": 7}}, {"id": 2, "status": 1}]})");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(list->meta->code, 200);
    EXPECT_EQ(list->page->next, std::nullopt);
    ASSERT_EQ(list->data.size(), 2u);
    EXPECT_EQ(list->data[1]->status, 1);

    auto match = fromJsonText<QVMatchFriendListResponse>(
        R"({"meta": {"code": 200}, "data": [{"status": 4, "phone_name": "妈妈"}]})");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->data.at(0)->phone_name, "妈妈");
    // An empty friend object makes the whole answer unreadable, so callers get null, not a partly
    // filled response.
    EXPECT_EQ(fromJsonText<QVFriendOperationResponse>(R"({"data": {"friend": {}}})"), nullptr);
}

}  // namespace
}  // namespace quelto
