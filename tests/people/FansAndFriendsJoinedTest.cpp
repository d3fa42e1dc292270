// The followers of an official account (the merge of their pages, the name shown for a friend)
// and the friends who joined an activity (their pages, a failure, where a row leads).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "people/FansCell.h"
#include "people/FansViewController.h"
#include "people/FriendScreensFixture.h"
#include "people/FriendsInActivityViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/QVPublishAtom.h"
#include "ui/EmptyDataSetView.h"
#include "ui/LoadMoreView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// Exercises two paged people lists against canned server answers. Each test registers its routes
// before a screen is pushed, since opening a screen starts its first request, then waits until the
// request or the resulting rows appear. The merge of pages is checked by calling the screen
// directly with hand-made users, while paging, refresh and row taps run through the fake server
// and the navigation stack. Taps are verified by looking at which screen is on top and whose id it
// shows.
std::shared_ptr<QVUser> fan(std::int64_t id, const std::string& nickname) {
    auto made = std::make_shared<QVUser>();
    made->id = id;
    made->nickname = nickname;
    return made;
}

// A user without a nickname yields an empty string rather than being skipped, so positions in the
// result match rows in the list.
std::vector<std::string> nicknames(const QMSafeMutableArray<QVUser>& list) {
    std::vector<std::string> names;
    for (const auto& user : list.allObjects()) {
        names.push_back(user->nickname.value_or(""));
    }
    return names;
}

class FansAndFriendsJoinedTest : public testing::FriendScreensTest {
protected:
    template <class Screen>
    void open(const std::shared_ptr<Screen>& screen) {
        screens.stack->pushViewController(screen, false);
        settle();
    }

    // Leaving out next makes the answer a last page: the key is then absent, not empty. total_page
    // stays 2 in either case, and count covers only the items of this page.
    static std::string page(const std::vector<nlohmann::json>& items, const std::string& next = "") {
        nlohmann::json paging = {{"total_page", 2}};
        if (!next.empty()) {
            paging["next"] = next;
        }
        return nlohmann::json{{"meta", {{"code", 200}}}, {"count", items.size()}, {"page", paging}, {"data", items}}
            .dump();
    }
};

TEST_F(FansAndFriendsJoinedTest, PagesOfFansMergeByIdAndNobodyIsRemoved) {
    // The empty page leaves the list with no rows, so the merge cases below start from nothing and
    // the empty-state title can be checked first.
    server.route("GET", "/account/user/follower/", FakeResponse::json(page({})));
    auto fans = std::make_shared<FansViewController>();
    open(fans);
    waitFor([&] { return requestsTo("GET", "/account/user/follower/").size() == 1; });
    EXPECT_FALSE(fans->emptyDataSetView()->isHidden());
    EXPECT_EQ(fans->emptyDataSetView()->titleLabel()->text(), "FRIEND_OFFICIAL_NO_FANS");

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<QVUser>> page;
        bool first;
        std::vector<std::string> listed;
    };
    const std::shared_ptr<QVUser> anna = fan(kBig + 1, "Anna");
    // The cases build on each other: each starts from the list the previous one left, so their
    // order matters. In the second, Cai and Dan are new and go before Anna, who is renamed in
    // place, and Bo stays although the page lacks him.
    const std::vector<Case> cases = {
        {"a first page", {anna, fan(kBig + 2, "Bo")}, true, {"Anna", "Bo"}},
        {"new fans go on top in the page's order", {fan(kBig + 3, "Cai"), fan(kBig + 4, "Dan"), fan(kBig + 1, "Anna2")},
         true, {"Cai", "Dan", "Anna2", "Bo"}},
        {"a next page appends", {fan(kBig + 5, "Eve"), fan(kBig + 2, "Bo2")}, false, {"Cai", "Dan", "Anna2", "Bo2", "Eve"}},
        {"a fan who left stays", {fan(kBig + 3, "Cai")}, true, {"Cai", "Dan", "Anna2", "Bo2", "Eve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fans->addFans(c.page, c.first);
        EXPECT_EQ(nicknames(*fans->atomArray), c.listed);
    }
    // Compares pointers, not ids: the page brought another object with Anna's id, yet the list
    // still holds the first one, now at index 2 behind Cai and Dan.
    EXPECT_EQ(fans->atomArray->objectAtIndex(2), anna) << "updated in place";
    EXPECT_EQ(fans->getTableView()->numberOfRowsInSection(0), 5u);
}

TEST_F(FansAndFriendsJoinedTest, AFanWhoIsAFriendShowsTheAliasAndFollowsIt) {
    // The qualified call is needed because the variable being declared already hides the inherited
    // function of the same name in its own initializer.
    const auto record = testing::FriendScreensTest::record(kBig + 1, "Anna", 0, "Sister");
    importFriends({record});
    const std::string next = server.baseURL() + "/account/user/follower/?page_size=16&page=2";
    server.route("GET", "/account/user/follower/?page_size=16",
                 FakeResponse::json(page({{{"id", kBig + 1}, {"nickname", "Anna"}}, {{"id", kBig + 2}, {"nickname", "Bo"}}},
                                         next)));
    auto fans = std::make_shared<FansViewController>();
    open(fans);
    waitFor([&] { return fans->atomArray->count() == 2; });
    EXPECT_TRUE(fans->loadMoreView()->isEnabled());
    auto* cell = dynamic_cast<FansCell*>(fans->getTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nicknameLable()->text(), "Sister");

    // The change is made on a copy and then copied into the imported record. The cell fetched
    // earlier is checked again without a reload, so its label must follow the record by itself.
    QVFriend renamed = *record;
    renamed.alias = "Big sister";
    record->copyFriend(renamed);
    settle();
    EXPECT_EQ(cell->nicknameLable()->text(), "Big sister");

    // Row 1 is Bo, a fan who was not imported as a friend; his row still leads to a home page.
    fans->getTableView()->tapRowAtIndexPath({0, 1});
    settle();
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->user()->id, kBig + 2);
}

TEST_F(FansAndFriendsJoinedTest, FriendsInAnActivityComePageByPageAndAFailureKeepsThem) {
    auto activity = std::make_shared<QVPublishAtom>();
    activity->id = kBig + 7;
    const std::string first = "/activity/" + std::to_string(kBig + 7) + "/friendjoined/";
    const std::string next = server.baseURL() + first + "?page_size=16&page=2";
    server.route("GET", first + "?page_size=16",
                 FakeResponse::json(page({recordJson(kBig + 1, "Anna", 0, "Sister"), recordJson(kBig + 2, "Bo", 0)}, next)));
    // This second page carries no next link, which is why loading more is disabled once the third
    // friend has arrived.
    server.route("GET", first + "?page_size=16&page=2", FakeResponse::json(page({recordJson(kBig + 3, "Cai", 0)})));
    FriendsInActivityViewController::push(screens.stack.get(), activity);
    settle();
    auto* friends = dynamic_cast<FriendsInActivityViewController*>(top());
    ASSERT_NE(friends, nullptr);
    waitFor([&] { return friends->atomArray->count() == 2; });
    EXPECT_TRUE(friends->emptyDataSetView()->isHidden());
    EXPECT_TRUE(friends->loadMoreView()->isEnabled());
    friends->sendGetNextPageDataCommand();
    waitFor([&] { return friends->atomArray->count() == 3; });
    EXPECT_FALSE(friends->loadMoreView()->isEnabled());

    // Registers the first page's route again, now failing in both the body's code and the HTTP
    // status.
    server.route("GET", first + "?page_size=16", FakeResponse::json(envelope(nullptr, 500), 500));
    friends->pullToRefreshView()->triggerRefresh();
    // Three requests in total: the first page, the next page and this refresh.
    waitFor([&] { return requestsTo("GET", first).size() == 3; });
    EXPECT_EQ(friends->atomArray->count(), 3u) << "a failed first page clears nothing";

    friends->getTableView()->tapRowAtIndexPath({0, 0});
    settle();
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->user()->id, kBig + 1);
    EXPECT_TRUE(page->canOperation());
}

}  // namespace
}  // namespace quelto
