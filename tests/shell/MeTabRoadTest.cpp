// The Me tab through the whole app: a signed-in start, the tab's own page with the profile and
// the counts behind its red points, the one-time guide, a personal post list and back; and an
// avatar in a feed opening that person's page.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "core/QVGuideManager.h"
#include "foundation/LocalizedStringTable.h"
#include "discover/FindPersonalShowViewController.h"
#include "discover/FindShowViewController.h"
#include "feed/QVCellCard.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageCell.h"
#include "profile/FriendsHomePageViewController.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

constexpr std::int64_t kMe = 42;

nlohmann::json envelope(const nlohmann::json& data) { return {{"meta", {{"code", 200}}}, {"data", data}}; }

nlohmann::json listOf(const nlohmann::json& items) {
    return {{"meta", {{"code", 200}}}, {"count", items.size()}, {"page", {{"total_page", 1}}}, {"data", items}};
}

class MeTabRoadTest : public ::testing::Test {
protected:
    MeTabRoadTest() {
        harness.server().route("GET", "/account/user/profile/",
                               testing::FakeResponse::json(envelope({{"id", kMe}, {"nickname", "林小雨"}}).dump()));
        harness.saveSignIn(kMe, "token-1");
        harness.launch();
        EXPECT_TRUE(harness.runUntilStarted());
    }

    FriendsHomePageCell* gridRow(FriendsHomePageViewController& page, std::size_t row) {
        return dynamic_cast<FriendsHomePageCell*>(page.tableView()->cellForRowAtIndexPath(NSIndexPath{0, row}));
    }

    testing::AppHarness harness;
};

TEST_F(MeTabRoadTest, TheMeTabShowsTheProfileAndCountsOpensAPersonalListAndComesBack) {
    ViewController& main = harness.mainScreen();
    main.tabItem(ViewController::kSetTabTag)->tap();
    FriendsHomePageViewController* me = main.meViewController();
    ASSERT_TRUE(me);
    EXPECT_TRUE(me->isMeTab());
    EXPECT_EQ(me->view()->frame().origin.x, 3 * main.view()->frame().size.width);
    ASSERT_TRUE(harness.runUntil([&] { return me->nicknameLable()->text().rfind("林小雨", 0) == 0; }));

    // The counts: a new friend request arrives while the tab shows; the fresh database counts
    // one recommended account.
    QVContactsManager::sharedInstance().pendingFriendCount.set(1);
    harness.world().loop().pump();
    EXPECT_TRUE(gridRow(*me, 0)->itemButton(FriendsHomePageCell::kFriends)->redPointImageView());
    EXPECT_FALSE(gridRow(*me, 0)->itemButton(FriendsHomePageCell::kGroups)->redPointImageView());
    EXPECT_TRUE(gridRow(*me, 0)->itemButton(FriendsHomePageCell::kFollows)->redPointImageView());

    // The one-time guide lies over the tab; another tab removes it without marking it seen.
    ASSERT_TRUE(me->guideView());
    EXPECT_EQ(me->guideView()->superview(), main.view());
    main.tabItem(ViewController::kNewsTabTag)->tap();
    EXPECT_FALSE(me->guideView());
    EXPECT_FALSE(QVGuideManager::sharedInstance().isGuide(QVGuideManager::kSelfHomePage));
    main.tabItem(ViewController::kSetTabTag)->tap();
    ASSERT_TRUE(me->guideView());
    static_cast<UITapGestureRecognizer&>(*me->guideView()->gestureRecognizers().front()).tap();
    EXPECT_FALSE(me->guideView());
    EXPECT_TRUE(QVGuideManager::sharedInstance().isGuide(QVGuideManager::kSelfHomePage));
    main.tabItem(ViewController::kNewsTabTag)->tap();
    main.tabItem(ViewController::kSetTabTag)->tap();
    EXPECT_FALSE(me->guideView());

    // The own shows, on the main screen's stack, and back.
    harness.server().route("GET", "/publish/", testing::FakeResponse::json(listOf(nlohmann::json::array()).dump()));
    gridRow(*me, 1)->itemButton(FriendsHomePageCell::kShows)->tap();
    auto* shows = dynamic_cast<FindPersonalShowViewController*>(harness.topScreen());
    ASSERT_TRUE(shows);
    EXPECT_EQ(shows->user()->id, kMe);
    harness.command("back");
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() == &main; }));
    EXPECT_TRUE(main.checkPersonalCenterVisable());
}

// Starts signed in with one friend request waiting on the service.
void launchWithAWaitingFriendRequest(testing::AppHarness& harness) {
    harness.server().route("GET", "/account/user/profile/",
                           testing::FakeResponse::json(envelope({{"id", kMe}, {"nickname", "林小雨"}}).dump()));
    const nlohmann::json request = {{"id", 504}, {"status", 1}, {"comment", "我是赵敏"},
                                    {"friend", {{"id", 10005}, {"nickname", "赵敏"}, {"friend_status", 1}}}};
    harness.server().route("GET", "/friend/?status=1&page_size=100000",
                           testing::FakeResponse::json(listOf(nlohmann::json::array({request})).dump()));
    harness.saveSignIn(kMe, "token-1");
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    ASSERT_TRUE(harness.runUntil([] { return QVContactsManager::sharedInstance().pendingFriendCount.get() == 1; }));
}

// A friend request waiting on the service when the app starts shows on the friends entry: the
// start asks for the requests.
TEST(MeTabRedPointTest, AFriendRequestWaitingAtTheStartShowsItsRedPoint) {
    testing::AppHarness harness;
    launchWithAWaitingFriendRequest(harness);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ViewController& main = harness.mainScreen();
    main.tabItem(ViewController::kSetTabTag)->tap();
    harness.world().loop().pump();
    FriendsHomePageViewController* me = main.meViewController();
    ASSERT_TRUE(me);
    const auto* row = dynamic_cast<FriendsHomePageCell*>(me->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->itemButton(FriendsHomePageCell::kFriends)->redPointImageView());
}

// The line of the outline that holds `text`, empty when none does.
std::string lineWith(const std::string& outline, const std::string& text) {
    const std::size_t at = outline.find(text);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = outline.rfind('\n', at) + 1;
    return outline.substr(start, outline.find('\n', at) - start);
}

// The same waiting request, typed through: the terminal lists each point it lights, on the Me
// tab's button, on the grid's friends entry and on the friends list's new-friends row, so a
// person who only reads the outline sees that a request waits.
TEST(MeTabRedPointTest, AWaitingFriendRequestIsListedWhereverItsRedPointsLight) {
    testing::AppHarness harness;
    LocalizedStringTable::current().setShowsKeys(false);
    launchWithAWaitingFriendRequest(harness);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const auto listed = [&](const std::string& text) { return lineWith(harness.screenOutline(), text); };
    const auto lit = [&](const std::string& text) {
        const std::string line = listed(text);
        return line.size() > 4 && line.ends_with(" new");
    };
    EXPECT_TRUE(lit("button \"我\"")) << harness.screenOutline();
    EXPECT_FALSE(lit("button \"发现\"")) << harness.screenOutline();

    harness.command("tap 我");
    ASSERT_TRUE(harness.runUntil([&] { return !listed("个人主页使用提示").empty(); })) << harness.screenOutline();
    harness.command("tap 个人主页使用提示");
    ASSERT_TRUE(harness.runUntil([&] { return lit("button \"好友\""); })) << harness.screenOutline();
    EXPECT_FALSE(lit("button \"群聊\"")) << harness.screenOutline();

    harness.command("tap 好友");
    ASSERT_TRUE(harness.runUntil([&] { return lit("row \"新的朋友\""); })) << harness.screenOutline();
    EXPECT_EQ(listed("row \"新的朋友\""), "  row \"新的朋友\" new") << harness.screenOutline();
    EXPECT_EQ(harness.terminalOutput().find("! "), std::string::npos) << harness.terminalOutput();
}

TEST_F(MeTabRoadTest, AnAvatarInAFeedOpensThatPersonsPage) {
    const nlohmann::json post = {{"id", 8101},
                                 {"type", 2},
                                 {"text_content", "周末去爬山"},
                                 {"author", {{"id", 7}, {"nickname", "陈杰"}}}};
    harness.server().route("GET", "/publish/", testing::FakeResponse::json(listOf(nlohmann::json::array({post})).dump()));
    harness.server().route("GET", "/account/user/profile/?user_id=7",
                           testing::FakeResponse::json(envelope({{"id", 7}, {"nickname", "陈杰"}, {"role", 0}}).dump()));
    auto feed = std::make_shared<FindShowViewController>();
    harness.app().nav()->pushViewController(feed, false);
    ASSERT_TRUE(harness.runUntil([&] { return feed->atomArray && feed->atomArray->count() == 1; }));
    harness.world().loop().pump();
    auto* row = dynamic_cast<QVCellCard*>(feed->getTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_TRUE(row);
    row->userAvatarAction();
    auto* page = dynamic_cast<FriendsHomePageViewController*>(harness.topScreen());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->user()->id, 7);
    ASSERT_TRUE(harness.runUntil([&] { return page->profileArray().has_value(); }));
    EXPECT_EQ(page->relation(), HomePageRelation::Kind::Stranger);
    EXPECT_TRUE(page->footerView());
    harness.command("back");
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() == feed.get(); }));
}

}  // namespace
}  // namespace quelto
