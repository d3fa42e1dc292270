// The signed-in user's own home page: as the Me tab (with the main screen as its parent) and
// pushed from a feed. Its entries, their red points and usage events, and the signed-in user
// it follows across profile changes, logouts and logins.

#include <gtest/gtest.h>

#include <thread>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "profile/HomePageFixture.h"
#include "services/UsageAnalytics.h"
#include "ui/TouchScreen.h"
#include "ui/UIImageView.h"

namespace quelto {
namespace {

using Cell = FriendsHomePageCell;

class MeTabTest : public testing::HomePageTest {
protected:
    MeTabTest() { answerProfile({{"id", testing::kMyID}, {"nickname", "林小雨"}}); }

    // The Me tab as the main screen makes it: the signed-in user, the parent, the view placed.
    std::shared_ptr<FriendsHomePageViewController> openMeTab() {
        const std::shared_ptr<QVUser> signedIn = GlobalData::sharedInstance().user();
        auto page = std::make_shared<FriendsHomePageViewController>(signedIn, main);
        main->view()->addSubview(page->viewHolder());
        const std::size_t before = server.requestCount();
        page->setupView();
        EXPECT_TRUE(world.runUntil([&] { return server.requestCount() > before; }));
        // The entries are there from the start; the answer replaces the signed-in user.
        EXPECT_TRUE(world.runUntil([&] {
            const std::shared_ptr<QVUser> now = GlobalData::sharedInstance().user();
            return now != signedIn && page->user() == now;
        }));
        world.loop().pump();
        return page;
    }

    // The usage events sent since `from`, by their "key".
    static std::vector<std::string> eventsSince(std::size_t from) {
        std::vector<std::string> keys;
        const auto records = UsageAnalytics::sharedInstance().records();
        for (std::size_t i = from; i < records.size(); ++i) {
            if (records[i].kind == UsageAnalytics::Record::Kind::Event && records[i].name == "self_home_page_click") {
                keys.push_back(records[i].attributes.at("key"));
            }
        }
        return keys;
    }

    std::shared_ptr<UIViewController> main = screens.stack->viewControllers().front();
};

TEST_F(MeTabTest, AnOrdinaryUsersMeTabHasEightEntriesInThreeRowsAndAsksForTheOwnProfile) {
    const auto page = openMeTab();
    EXPECT_TRUE(page->isMeTab());
    EXPECT_EQ(server.requests().back().path, "/account/user/profile/");
    EXPECT_EQ(server.requests().back().query, "");
    EXPECT_EQ(entries(*page), (std::vector<int>{Cell::kFriends, Cell::kGroups, Cell::kFollows, Cell::kShows,
                                                Cell::kActivities, Cell::kVotes, Cell::kDrafts, Cell::kQRCode}));
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 3u);
    const double width = page->tableView()->frame().size.width;
    EXPECT_EQ(page->tableView()->rectForRowAtIndexPath(NSIndexPath{0, 0}).size.height, width / 3 * 0.8);
    FriendsHomePageCell* last = row(*page, 2);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->itemButton(Cell::kDrafts)->titleLabel()->text(), "MY_PAGE_DRAFT");
    EXPECT_EQ(last->itemButton(Cell::kQRCode)->frame().origin.x, width / 3);
    // The empty third slot keeps its two grid lines: six lines and two buttons in the row.
    EXPECT_EQ(last->contentView()->subviews().size(), 8u);
    EXPECT_EQ(row(*page, 1)->itemButton(Cell::kShows)->titleLabel()->text(), "MY_PAGE_SHOW");
    EXPECT_FALSE(page->backButton());
    EXPECT_TRUE(page->selfConfigureBtn());
    EXPECT_FALSE(page->footerView());
    EXPECT_TRUE(page->cityNameLable());
    EXPECT_FALSE(page->officialAccountLable());
}

TEST_F(MeTabTest, AnOfficialAccountsOwnPageListsItsFansSeventh) {
    answerProfile({{"id", testing::kMyID}, {"role", 1}, {"follower_count", 3}});
    const auto page = open(testing::person(testing::kMyID));
    EXPECT_EQ(entries(*page), (std::vector<int>{Cell::kFriends, Cell::kGroups, Cell::kFollows, Cell::kShows,
                                                Cell::kActivities, Cell::kVotes, Cell::kFans, Cell::kDrafts,
                                                Cell::kQRCode}));
    EXPECT_FALSE(page->officialAccountLable()) << "the own page shows no official line";
    EXPECT_EQ(row(*page, 2)->itemButton(Cell::kFans)->titleLabel()->text(), "MY_PAGE_FANS");
}

// The counts change on any thread; the red points follow them on the main thread.
TEST_F(MeTabTest, TheRedPointsFollowThePeopleManagersCounts) {
    const auto page = openMeTab();
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    struct PointCase {
        Observable<std::int64_t>* count;
        int type;
    };
    const PointCase cases[] = {{&contacts.pendingFriendCount, Cell::kFriends},
                               {&contacts.pendingApplicationCount, Cell::kGroups},
                               {&contacts.recommendPublicAccountCount, Cell::kFollows}};
    for (const PointCase& test : cases) {
        SCOPED_TRACE(test.type);
        for (const std::int64_t value : {1, 0, -2, 3}) {
            std::thread([&] { test.count->set(value); }).join();
            world.loop().pump();
            QVRedPointBtn* button = row(*page, 0)->itemButton(test.type);
            ASSERT_EQ(button->redPointImageView() != nullptr, value >= 1) << value;
            if (value >= 1) {
                const CGRect icon = button->imageView()->frame();
                EXPECT_EQ(button->redPointImageView()->frame(), CGRectMake(CGRectGetMaxX(icon), icon.origin.y, 8, 8));
            }
        }
        test.count->set(0);
    }
    world.loop().pump();
    for (const int type : {Cell::kShows, Cell::kActivities, Cell::kVotes}) {
        EXPECT_FALSE(row(*page, 1)->itemButton(type)->redPointImageView());
    }
}

struct EventsCase {
    const char* name;
    bool meTab;
    bool officialAccount;
    std::vector<std::string> keys;
};

TEST_F(MeTabTest, TheMeTabReportsEveryEntryAndAnOwnPageFromAFeedOnlyItsOwnEntries) {
    const EventsCase cases[] = {
        {"Me tab", true, false, {"我的好友", "我的圈子", "我的关注", "我的秀", "我的活动", "我的投票", "我的草稿", "我的二维码"}},
        {"Me tab of an official account", true, true,
         {"我的好友", "我的圈子", "我的关注", "我的秀", "我的活动", "我的投票", "我的粉丝", "我的草稿", "我的二维码"}},
        {"own page from a feed", false, false, {"我的草稿", "我的二维码"}},
    };
    for (const EventsCase& test : cases) {
        SCOPED_TRACE(test.name);
        nlohmann::json profile{{"id", testing::kMyID}};
        if (test.officialAccount) {
            profile["role"] = 1;
        }
        answerProfile(profile);
        const auto page = test.meTab ? openMeTab() : open(testing::person(testing::kMyID));
        const std::size_t from = UsageAnalytics::sharedInstance().records().size();
        const std::vector<int> types = entries(*page);
        for (std::size_t index = 0; index < types.size(); ++index) {
            row(*page, index / 3)->itemButton(types[index])->tap();
            // Each entry pushes its screen; back to the page for the next.
            while (screens.stack->topViewController() != (test.meTab ? main.get() : page.get())) {
                screens.stack->popViewControllerAnimated(false);
            }
            world.loop().pump();
        }
        EXPECT_EQ(eventsSince(from), test.keys);
        screens.stack->popToRootViewControllerAnimated(false);
        page->viewHolder()->removeFromSuperview();
        world.loop().pump();
    }
}

// The app replaces the signed-in user whole on every change, on whatever thread made it; the
// Me tab takes its user's new profile on the main thread, where its record is read, and
// another person only when the main screen tells it of a new sign-in.
TEST_F(MeTabTest, TheMeTabTakesItsUsersProfilesOnTheMainThreadAndAnotherPersonAtASignIn) {
    const auto page = openMeTab();
    const std::shared_ptr<QVUser> first = page->user();
    EXPECT_EQ(first, GlobalData::sharedInstance().user());

    auto renamed = std::make_shared<QVUser>(*first);
    renamed->nickname = "小雨";
    renamed->userdescription = "新签名";
    std::thread([&] { GlobalData::sharedInstance().setUser(renamed); }).join();
    EXPECT_EQ(page->user(), first) << "the page's record changes on the main thread only";
    world.loop().pump();
    EXPECT_EQ(page->user(), renamed);
    EXPECT_EQ(page->nicknameLable()->text().rfind("小雨", 0), 0u);
    EXPECT_EQ(page->descriptionLable()->text(), "新签名");

    // Logout: the cleared user draws nothing.
    auto cleared = std::make_shared<QVUser>(*renamed);
    cleared->resetUser();
    GlobalData::sharedInstance().setUser(cleared);
    world.loop().pump();
    EXPECT_EQ(page->user(), renamed);
    EXPECT_EQ(page->nicknameLable()->text().rfind("小雨", 0), 0u);

    // The next user, an official account: a new page's worth of entries, once the sign-in
    // begins, not before.
    auto next = testing::person(300);
    next->role = 1;
    next->nickname = "城市户外";
    GlobalData::sharedInstance().setUser(next);
    world.loop().pump();
    EXPECT_EQ(page->user(), renamed) << "another person comes with a sign-in only";
    page->signInBegan();
    EXPECT_EQ(page->user(), next);
    EXPECT_EQ(entries(*page).size(), 9u);
    EXPECT_EQ(page->nicknameLable()->text().rfind("城市户外", 0), 0u);
}

// The Me tab never leaves the main screen: a swipe in from the left edge over it (the run
// command's "back" there) ends none of its observations.
TEST_F(MeTabTest, ASwipeInFromTheLeftEdgeOverTheMeTabEndsNothing) {
    const auto page = openMeTab();
    const CGRect bounds = screens.window->bounds();
    TouchScreen::current().drag(CGPointMake(1, bounds.size.height / 2),
                                CGPointMake(bounds.size.width * 0.8, bounds.size.height / 2));
    world.loop().pump();

    auto renamed = std::make_shared<QVUser>(*page->user());
    renamed->nickname = "小雨";
    GlobalData::sharedInstance().setUser(renamed);
    QVContactsManager::sharedInstance().pendingFriendCount.set(1);
    world.loop().pump();
    EXPECT_EQ(page->user(), renamed);
    EXPECT_EQ(page->nicknameLable()->text().rfind("小雨", 0), 0u);
    EXPECT_TRUE(row(*page, 0)->itemButton(Cell::kFriends)->redPointImageView());
    QVContactsManager::sharedInstance().pendingFriendCount.set(0);
}

TEST_F(MeTabTest, ASignedInUserChangeHeardAsTheMeTabGoesReachesNothing) {
    auto page = openMeTab();
    page->viewHolder()->removeFromSuperview();
    world.loop().pump();
    const std::weak_ptr<FriendsHomePageViewController> gone = page;
    GlobalData::sharedInstance().setUser(testing::person(301));
    page.reset();
    ASSERT_TRUE(gone.expired());
    world.loop().pump();
}

}  // namespace
}  // namespace quelto
