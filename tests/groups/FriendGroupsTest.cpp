/*
 * Checks the manager's friend groups against a scripted server: how a fetched list is named,
 * marked and merged, and which group's name a post shows as its permission. The fixture turns the
 * callback-style fetch into a plain bool and flattens the list into strings, so one comparison
 * covers order, names and exclusive marks.
 */
#include <gtest/gtest.h>

#include "groups/GroupTesting.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {
namespace {

using testing::answer;

class FriendGroupsTest : public testing::GroupTest {
protected:
    bool fetch() {
        return await([&](auto done) { manager.requestFriendsGroupFromServer(done); });
    }

    // Keeps the manager's order; an unset name reads as empty and an unset private flag as not
    // exclusive.
    std::vector<std::string> names() const {
        std::vector<std::string> shown;
        for (const auto& listed : manager.getFriendsGroups()) {
            shown.push_back(listed->group_name.get().value_or("") +
                            (listed->group_private.value_or(false) ? " (alone)" : ""));
        }
        return shown;
    }
};

TEST_F(FriendGroupsTest, BuiltInGroupsAreNamedAndMarkedExclusiveAndAFetchReplacesTheList) {
    // Id 4 comes twice: the later "work" takes over the name but keeps the first one's fourth
    // place, so six entries give five groups.
    server.route("GET", "/friend/group/",
                 answer(R"([{"id":1,"group_name":"Friends"},{"id":2,"group_name":"PRIVATE"},
                            {"id":3,"group_name":"public"},{"id":4,"group_name":"friend"},
                            {"id":5,"group_name":"family","group_private":true},
                            {"id":4,"group_name":"work"}])"));
    // Seeded before the fetch so that a merge instead of a replacement would leave 99 in the
    // names.
    manager.addFriendGroupsAtom({group(99, "stale")});
    ASSERT_TRUE(fetch());
    EXPECT_EQ(names(), (std::vector<std::string>{"POST_PERMISSION_FRIEND (alone)",
                                                 "POST_PERMISSION_PRIVATE (alone)",
                                                 "POST_PERMISSION_PUBLIC (alone)", "work",
                                                 "family (alone)"}));
    EXPECT_EQ(manager.getGroupByID(4)->group_name.get(), "work");
    // 4 + 2^32 has the same low 32 bits as 4, so a lookup that cut ids to 32 bits would wrongly
    // find "work".
    EXPECT_EQ(manager.getGroupByID(4 + (std::int64_t{1} << 32)), nullptr);

    server.route("GET", "/friend/group/", answer("null", 500, 500));
    EXPECT_FALSE(fetch());
    EXPECT_EQ(names().size(), 5u) << "a failed fetch keeps the list";
}

TEST_F(FriendGroupsTest, APostShowsItsFirstExclusiveGroupsName) {
    const auto custom = group(10, "custom");
    const auto family = group(11, "family");
    family->group_private = true;
    const auto everyone = group(3, "public");
    manager.addFriendGroupsAtom({everyone});  // named by the merge

    struct Case {
        const char* name;
        std::optional<std::vector<std::shared_ptr<QVGroup>>> groups;
        std::string expected;
    };
    // In the first case custom is passed over because it is not exclusive; in the second both are,
    // so order decides. With no exclusive group, or no groups set, the general "part of friends"
    // text is expected.
    const Case cases[] = {
        {"custom then public", std::vector{custom, everyone}, "POST_PERMISSION_PUBLIC"},
        {"private custom group", std::vector{family, everyone}, "family"},
        {"only custom groups", std::vector{custom}, "POST_PERMISSION_PART_FRIEND"},
        {"none", std::nullopt, "POST_PERMISSION_PART_FRIEND"},
    };
    for (const Case& c : cases) {
        QVPublishAtom atom;
        atom.for_groups = c.groups;
        EXPECT_EQ(manager.getPermissionString(atom), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace quelto
