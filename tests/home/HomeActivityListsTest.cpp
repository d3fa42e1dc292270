// The two full lists behind the home tab: each asks for its own pages, stores them under its
// key, sizes its rows from the table's width, and takes no post the user just sent.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "discover/DiscoverListFixture.h"
#include "feed/ActivityFriendJoinedAtomCell.h"
#include "feed/GuessLikeActivityAtomCell.h"
#include "feed/GuessLikeActivityAtomView.h"
#include "core/JsonMapper.h"
#include "foundation/NotificationCenter.h"
#include "home/FriendJoinedActivityViewController.h"
#include "home/GuessYouLikeViewController.h"
#include "ui/LoadMoreView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UINavigationBar.h"

namespace quelto {
namespace {

using testing::discoverPageAnswer;
using testing::discoverPostJson;
using testing::FakeResponse;

// Runs one table of cases through a single test body, against the fake server of the discover
// fixture. For each controller the body routes a one-page answer, opens the screen, and waits for
// the pull-to-refresh view to stop before it reads the request, the title, the rows and the stored
// relation. A post notification is then sent while the screen is still open. The screen is popped
// at the end of each round, so the next controller starts from the same stack.
class HomeActivityListsTest : public testing::DiscoverListTest {};

TEST_F(HomeActivityListsTest, EachListPagesItsOwnActivitiesAndTakesNoPostJustSent) {
    const struct {
        const char* name;
        std::function<std::shared_ptr<HomeActivityListViewController>()> make;
        const char* title;
        const char* path;
        const char* key;
        // Takes the table's own width, read once the screen is open. For the friends' list a width
        // of 320 gives 320 * 9 / 16 + 16 = 196.
        std::function<double(double)> rowHeight;
        std::function<bool(UITableViewCell*)> isRow;
    } lists[] = {
        {"friends joined", [] { return std::make_shared<FriendJoinedActivityViewController>(); },
         "HOME_PAGE_FRIEND_JOIN", "/activity/friend/joined/", FriendJoinedActivityViewController::kRelationKey,
         [](double w) { return w * 9 / 16 + 16; },
         [](UITableViewCell* cell) { return dynamic_cast<ActivityFriendJoinedAtomCell*>(cell) != nullptr; }},
        {"guess you like", [] { return std::make_shared<GuessYouLikeViewController>(); }, "HOME_PAGE_GUESS_YOU_LIKE",
         "/activity/like/", GuessYouLikeViewController::kRelationKey,
         [](double w) { return GuessLikeActivityAtomView::computeAvitivtyAtomHeight(w) + 16; },
         [](UITableViewCell* cell) { return dynamic_cast<GuessLikeActivityAtomCell*>(cell) != nullptr; }},
    };
    for (const auto& list : lists) {
        // The answer names a following page, which is why the load-more view is expected to be
        // enabled further down.
        const std::string next = server.baseURL() + list.path + "?page_size=8&page=2";
        server.route("GET", list.path,
                     FakeResponse::json(discoverPageAnswer({discoverPostJson(41, 4), discoverPostJson(42, 4)}, next, 3)));
        // The server goes on counting across both rounds, so each round compares with the count at
        // its own start.
        const std::size_t before = server.requestCount();
        auto screen = open(list.make());
        ASSERT_TRUE(world.runUntil([&] { return !screen->pullToRefreshView()->isAnimating(); })) << list.name;

        ASSERT_EQ(server.requestCount(), before + 1) << list.name;
        EXPECT_EQ(server.requests().back().path, list.path);
        // The first page is asked for by size alone; a page number appears only in the next link.
        EXPECT_EQ(server.requests().back().query, "page_size=8");
        EXPECT_EQ(screen->navigationBar()->findViewOfType<UILabel>()->text(), list.title);
        UITableView* table = screen->getTableView();
        EXPECT_DOUBLE_EQ(table->rowHeight, list.rowHeight(table->frame().size.width)) << list.name;
        ASSERT_EQ(screen->atomArray->count(), 2u) << list.name;
        EXPECT_TRUE(list.isRow(table->cellForRowAtIndexPath(NSIndexPath{0, 0}))) << list.name;
        EXPECT_TRUE(screen->loadMoreView()->isEnabled()) << list.name;
        const auto relation = stored(list.key);
        ASSERT_TRUE(relation) << list.name;
        // A relation stored without data counts as size 0 here and fails the comparison instead of
        // throwing.
        EXPECT_EQ(relation->data.value_or(std::vector<std::shared_ptr<QVPublishAtom>>{}).size(), 2u) << list.name;

        // An activity the user just sent is neither a friend's nor a recommendation.
        auto sent = fromJson<QVPublishAtom>(discoverPostJson(43, 4, testing::kSignedInID));
        // The count is read straight after the post, with two rows already there; an inserted
        // activity would make it 3.
        NotificationCenter::defaultCenter().post(QVPublishManager::kPostSucceed, sent);
        EXPECT_EQ(screen->atomArray->count(), 2u) << list.name;

        shown.stack->popViewControllerAnimated(false);
        world.loop().pump();
    }
}

}  // namespace
}  // namespace quelto
