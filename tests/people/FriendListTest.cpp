// The friend list: its letter sections, index, count and new-friends row as the people manager's
// friends and requests change, pull-to-refresh, and where its taps lead.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "people/AddFriendViewController.h"
#include "people/ContactsCell.h"
#include "people/ContactsSearchViewController.h"
#include "people/ContactsViewController.h"
#include "people/FriendScreensFixture.h"
#include "people/NewFriendViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/TouchScreen.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// The list controller is created with each test but builds nothing until open() runs. Friends
// imported before open() are therefore what the first build reads, while changes made to
// `contacts` afterwards reach the screen only because the list observes the manager.
class FriendListTest : public testing::FriendScreensTest {
protected:
    // Opened as the home page opens it: pushed, then built.
    ContactsViewController& open() {
        // settle() comes last because it runs all queued tasks and then lays out the window.
        // Cells, header frames and offsets read before that could still be from an unfinished
        // build.
        screens.stack->pushViewController(list, false);
        list->setupUI();
        settle();
        return *list;
    }

    // Reads the sections from the data behind the table, not from drawn headers, so sections
    // scrolled out of sight are included and their order is the section order.
    std::vector<std::string> sectionTitles() const {
        std::vector<std::string> titles;
        for (const auto& section : *list->contactsArray()) {
            titles.push_back(section.sectionTitle);
        }
        return titles;
    }

    // Goes through the drawn cell, so the row has to be on screen. A missing cell or one of
    // another type gives "(not shown)", which fails the comparison instead of crashing the test.
    std::string shownName(NSIndexPath path) const {
        auto* cell = dynamic_cast<ContactsCell*>(list->tableView()->cellForRowAtIndexPath(path));
        return cell ? cell->nameLable()->text() : "(not shown)";
    }

    // A placeholder that was never created and one that exists but is hidden both count as not
    // showing.
    bool placeholderShows() const {
        const auto placeholders = list->tableView()->findViewsOfType<EmptyDataSetView>();
        return !placeholders.empty() && !placeholders.front()->isHidden();
    }

    // `count` friends whose names start with `surname`.
    static std::vector<std::shared_ptr<QVFriend>> friendsNamed(const std::string& surname, int count,
                                                               std::int64_t firstID) {
        // User ids run from `firstID` to `firstID + count - 1`, so groups used together need
        // starting ids at least `count` apart. With ten friends each, 1000, 2000 and 3000 give
        // 1000–1009, 2000–2009 and 3000–3009.
        std::vector<std::shared_ptr<QVFriend>> made;
        for (int index = 0; index < count; ++index) {
            made.push_back(record(firstID + index, surname + std::to_string(index)));
        }
        return made;
    }

    // The test shares ownership with the stack, so the list can still be inspected after it has
    // been popped.
    std::shared_ptr<ContactsViewController> list = std::make_shared<ContactsViewController>();
};

TEST_F(FriendListTest, FriendsShowInLetterSectionsUnderTheNameShownWithTheirCount) {
    // 陈杰 would belong under C, but the alias 阿杰 moves the row to A, ahead of anna. "3M" starts
    // with no letter and lands in "#", which sorts after Z. That leaves three sections for four
    // friends.
    importFriends({record(kBig + 1, "张三"), record(kBig + 2, "陈杰", 0, "阿杰"), record(kBig + 3, "3M"),
                   record(kBig + 4, "anna")});
    open();
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"A", "Z", "#"}));
    EXPECT_EQ(shownName({0, 0}), "阿杰") << "an alias decides the name and the letter";
    EXPECT_EQ(shownName({0, 1}), "anna");
    EXPECT_EQ(shownName({1, 0}), "张三");
    EXPECT_EQ(list->tableView()->headerViewForSection(0)->findViewOfType<UILabel>()->text(), "A");
    EXPECT_EQ(list->friendCountLable()->text(), "4FRIEND_FRIEND_COUNT");
    // 26 letters plus "#".
    EXPECT_EQ(list->tableView()->sectionIndexTitles().size(), 27u) << "every letter, whatever sections exist";
    EXPECT_FALSE(placeholderShows());
    EXPECT_TRUE(list->newFriendsRedPointLable()->isHidden());
}

// The index shows the section of the tapped letter, else of the next letter that has friends,
// else "#"; with none after it the list stays where it is.
TEST_F(FriendListTest, TheIndexShowsTheSectionOfTheLetterOrTheNextOne) {
    // Ten rows in each section keep the three headers well apart, so every tap below has its own
    // distinct offset to reach.
    const auto a = friendsNamed("Anna", 10, 1000);
    const auto c = friendsNamed("Chen", 10, 2000);
    const auto other = friendsNamed("#", 10, 3000);
    auto all = a;
    all.insert(all.end(), c.begin(), c.end());
    all.insert(all.end(), other.begin(), other.end());
    importFriends(all);
    open();
    ASSERT_EQ(sectionTitles(), (std::vector<std::string>{"A", "C", "#"}));
    UITableView* table = list->tableView();
    const std::vector<std::string>& titles = table->sectionIndexTitles();
    // B has no friends and falls through to C, section 1; D and Z fall through to "#", section 2.
    // The closing A checks a jump back up from the last section, which the first A, tapped before
    // any scrolling, cannot.
    const struct {
        std::string tapped;
        std::size_t shows;
    } cases[] = {{"A", 0}, {"B", 1}, {"C", 1}, {"D", 2}, {"Z", 2}, {"#", 2}, {"A", 0}};
    for (const auto& c : cases) {
        // The tap takes a position in the full 27-entry index, not a section number: C is entry 2
        // of the index but section 1 of the table.
        const auto at = std::find(titles.begin(), titles.end(), c.tapped);
        ASSERT_TRUE(table->tapSectionIndexTitleAtIndex(static_cast<std::size_t>(at - titles.begin()))) << c.tapped;
        EXPECT_EQ(table->contentOffset().y, table->rectForHeaderInSection(c.shows).origin.y) << c.tapped;
    }
}

TEST_F(FriendListTest, ALetterAfterTheLastSectionLeavesTheListWhereItIs) {
    // No friend falls under "#" here, so a tap on D finds neither its own section, nor a later
    // letter, nor the final fallback.
    auto all = friendsNamed("Anna", 10, 1000);
    const auto c = friendsNamed("Chen", 10, 2000);
    all.insert(all.end(), c.begin(), c.end());
    importFriends(all);
    open();
    UITableView* table = list->tableView();
    // Starting from a scrolled position tells staying put apart from jumping to the top, which
    // would also look unchanged at offset 0.
    table->setContentOffset(CGPointMake(0, 130));
    const auto& titles = table->sectionIndexTitles();
    const auto d = std::find(titles.begin(), titles.end(), "D");
    // The tap still counts as handled, although nothing scrolls.
    EXPECT_TRUE(table->tapSectionIndexTitleAtIndex(static_cast<std::size_t>(d - titles.begin())));
    EXPECT_EQ(table->contentOffset().y, 130);
}

// A finger on the index strip at the right edge picks the letter under it.
TEST_F(FriendListTest, AFingerOnTheIndexPicksTheLetterUnderIt) {
    // With only A and Z present, Z is section 1 of the table but entry 25 of the index, so mixing
    // up the two numberings would show.
    auto all = friendsNamed("Anna", 10, 1000);
    const auto z = friendsNamed("Zoe", 10, 2000);
    all.insert(all.end(), z.begin(), z.end());
    importFriends(all);
    open();
    UITableView* table = list->tableView();
    const CGRect zFrame = table->sectionIndexTitleFrames()[25];
    // Touches are given in window coordinates, so the letter's frame has to be converted out of
    // the table's own coordinates first.
    const CGRect onScreen = table->convertRectToView(zFrame, nullptr);
    TouchScreen::current().tap(CGPointMake(CGRectGetMidX(onScreen), CGRectGetMidY(onScreen)));
    settle();
    EXPECT_EQ(table->contentOffset().y, table->rectForHeaderInSection(1).origin.y);
    EXPECT_EQ(top(), list.get()) << "the row under the letter was not opened";
}

TEST_F(FriendListTest, WithoutFriendsThePlaceholderShowsAndAPullStillRefreshes) {
    open();
    EXPECT_TRUE(placeholderShows());
    EXPECT_EQ(list->friendCountLable()->text(), "0FRIEND_FRIEND_COUNT");

    // The route is set after open(), so the friend can only come from the refresh that the pull
    // starts.
    server.route("GET", "/friend/", FakeResponse::json(listEnvelope({recordJson(kBig + 5, "王芳", 0)})));
    PullToRefreshView* pull = list->pullToRefreshView();
    pullDown(*list->tableView());
    // Read straight after the drag, before the loop turns, while the answer cannot have been
    // handled yet.
    EXPECT_EQ(pull->currentTitle(), "PULL_REFRESH_ING");
    waitFor([&] { return !pull->isAnimating(); });
    // The refresh asks for accepted friends only (status 0) and for one very large page, so the
    // answer is expected to hold the whole list.
    EXPECT_EQ(requestsTo("GET", "/friend/").front().query, "status=0&page_size=100000");
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"W"}));
    EXPECT_EQ(shownName({0, 0}), "王芳");
    EXPECT_EQ(list->friendCountLable()->text(), "1FRIEND_FRIEND_COUNT");
    EXPECT_FALSE(placeholderShows());
}

TEST_F(FriendListTest, AFailedRefreshKeepsTheList) {
    importFriends({record(kBig + 1, "张三")});
    open();
    // The failure is in both the envelope code and the HTTP status. The list has to keep its rows
    // and still end the refresh animation, or the wait below would never finish.
    server.route("GET", "/friend/", FakeResponse::json(envelope(nullptr, 500), 500));
    list->pullToRefreshView()->triggerRefresh();
    waitFor([&] { return !list->pullToRefreshView()->isAnimating(); });
    EXPECT_EQ(shownName({0, 0}), "张三");
}

// Only incoming requests count; the row follows the count as it changes.
TEST_F(FriendListTest, TheNewFriendsRowCarriesARedPointWhileRequestsWaitForTheUser) {
    addRequests({record(kBig + 6, "孙丽", 2)});
    open();
    EXPECT_TRUE(list->newFriendsRedPointLable()->isHidden()) << "an outgoing request alone";

    // Status 1 is a request made to the user, so the waiting count goes from 0 to 1 and the point
    // appears; the status 2 record before it did not count.
    addRequests({record(kBig + 7, "赵敏", 1)});
    EXPECT_FALSE(list->newFriendsRedPointLable()->isHidden());

    // The same user now has status 0, friends, so the request no longer waits and the count falls
    // back to 0.
    contacts.updatePendingFriendsAtom(record(kBig + 7, "赵敏", 0));
    settle();
    EXPECT_TRUE(list->newFriendsRedPointLable()->isHidden());
}

// The list follows the friend count, also while another screen is on top.
TEST_F(FriendListTest, FriendsAddedOrDeletedElsewhereShowUpOrGo) {
    const auto zhang = record(kBig + 1, "张三");
    importFriends({zhang});
    open();
    // Covers the list with an empty screen, so the changes below arrive while it is not on top.
    screens.stack->pushViewController(std::make_shared<UIViewController>(), false);
    // The count goes from 1 to 2 and back to 1 before the loop runs. Comparing only the final
    // count with the old one would miss the change, yet Anna has to replace 张三.
    contacts.insertFriend(record(kBig + 2, "Anna"));
    contacts.deleteFriend(zhang);
    settle();
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(list->friendCountLable()->text(), "1FRIEND_FRIEND_COUNT");
}

TEST_F(FriendListTest, ANicknameChangeRedrawsTheRowInPlace) {
    importFriends({record(kBig + 1, "张三")});
    open();
    // Counting starts after the list is built, so only reloads caused by the nickname change are
    // seen.
    int reloads = 0;
    ObserverToken reloading = list->tableView()->observeReloading([&] { ++reloads; });
    // This is a new user object that shares only the id with the cached one, so the match has to
    // go by id. Both names start with 张, so the row keeps its section and can be redrawn in place.
    contacts.updateFriendInfoByUser(user(kBig + 1, "张三丰"));
    settle();
    EXPECT_EQ(shownName({0, 0}), "张三丰");
    EXPECT_EQ(reloads, 0);
}

TEST_F(FriendListTest, TapsLeadToThePageTheSearchAddingAndNewFriends) {
    importFriends({record(kBig + 1, "张三")});
    open();

    list->tableView()->tapRowAtIndexPath({0, 0});
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->user()->id, kBig + 1);
    // Each step returns to the list without animation, so the next check of top() sees only what
    // the next tap opened.
    screens.stack->popToViewController(list.get(), false);

    list->plusBtn()->tap();
    EXPECT_NE(dynamic_cast<AddFriendViewController*>(top()), nullptr);
    screens.stack->popToViewController(list.get(), false);

    // The strip only looks like a field: a finger on it opens the search.
    TouchScreen::current().tap(CGPointMake(100, ContactsViewController::kTitleBarHeight + 20));
    settle();
    EXPECT_NE(dynamic_cast<ContactsSearchViewController*>(top()), nullptr);
    screens.stack->popToViewController(list.get(), false);

    // The new-friends row starts right below the title bar and the search strip; 20 points further
    // down falls inside it.
    const double rowTop = ContactsViewController::kTitleBarHeight + ContactsViewController::kSearchStripHeight;
    TouchScreen::current().tap(CGPointMake(100, rowTop + 20));
    settle();
    EXPECT_NE(dynamic_cast<NewFriendViewController*>(top()), nullptr);
}

TEST_F(FriendListTest, BackStopsFollowingTheManager) {
    importFriends({record(kBig + 1, "张三")});
    open();
    list->cancelAction();
    settle();
    // The front controller is the stack's root, so the list has really been popped. It stays alive
    // through the fixture's pointer, which means a leftover subscription would still reload the
    // table below.
    EXPECT_EQ(top(), screens.stack->viewControllers().front().get());
    int reloads = 0;
    ObserverToken reloading = list->tableView()->observeReloading([&] { ++reloads; });
    contacts.insertFriend(record(kBig + 2, "Anna"));
    settle();
    EXPECT_EQ(reloads, 0);
}

}  // namespace
}  // namespace quelto
