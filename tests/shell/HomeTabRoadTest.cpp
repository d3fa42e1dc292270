// The home tab through the whole app: a signed-in start lands on the home tab with the service's
// five areas, and the banner pages by itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "home/HomeActivityAlertView.h"
#include "home/HomeActivityFriendJoinedView.h"
#include "home/HomeActivityShowAlertView.h"
#include "home/HomeGuessLikeActivityView.h"
#include "home/HomePageViewController.h"
#include "home/QVHotView.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/PullToRefreshView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

nlohmann::json homeActivity(std::int64_t id) { return {{"id", id}, {"type", 4}, {"title", "活动" + std::to_string(id)}}; }

// A signed-in start against a service that answers the home areas with `areas`; the home page
// once its areas are in (the followed accounts read at start may ask for them once more: both
// answers are in once the refresh has stopped), none when they do not come.
HomePageViewController* startWithAreas(testing::AppHarness& harness, const nlohmann::json& areas) {
    harness.server().route("GET", "/activity/main/",
                           testing::FakeResponse::json(nlohmann::json{{"meta", {{"code", 200}}}, {"data", areas}}.dump()));
    harness.saveSignIn(42, "token-1");
    harness.launch();
    HomePageViewController* home =
        harness.runUntilStarted() ? harness.mainScreen().homePageViewController() : nullptr;
    const bool shown = home && harness.runUntil([&] {
        return home->guessView() != nullptr && !home->pullToRefreshView()->isAnimating();
    });
    return shown ? home : nullptr;
}

TEST(HomeTabRoadTest, ASignedInStartShowsTheFiveAreasAndTheBannerPagesByItself) {
    testing::AppHarness harness;
    const nlohmann::json areas = {
        {"advertise_activity", {{{"activity", homeActivity(1)}}, {{"advertise", {{"id", 2}, {"title", "广告"}}}}}},
        {"start_activity", {homeActivity(3)}},
        {"activity_show", {homeActivity(4)}},
        {"friend_joined_activity", {homeActivity(5)}},
        {"activity_you_like", {homeActivity(6), homeActivity(7)}},
    };
    HomePageViewController* home = startWithAreas(harness, areas);
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->containScrollView()->isHidden());
    EXPECT_TRUE(home->containScrollView()->isShownInWindow());
    EXPECT_TRUE(home->hotView() && home->alertView() && home->showView() && home->joinedView());
    EXPECT_EQ(home->guide(), HomePageViewController::Guide::None);

    // A later answer builds the banner again: it is looked up each time.
    const auto banner = [&] { return home->hotView()->hotScrollView(); };
    const double width = banner()->bounds().size.width;
    EXPECT_EQ(banner()->contentOffset().x, width);
    harness.world().clock().advance(10s);
    harness.world().loop().pump();
    // Two steps: to the advertisement, then through the repeated first item back to its page.
    EXPECT_EQ(home->hotView()->pageSegmentControl()->currentPage(), 0);
    EXPECT_EQ(home->hotView()->curPageLable()->text(), "01");
    harness.world().clock().advance(5s);
    harness.world().loop().pump();
    EXPECT_EQ(banner()->contentOffset().x, 2 * width);
    EXPECT_EQ(home->hotView()->titleLable()->text(), "广告");
}

// A swipe down on the home tab, as the run command makes it, pulls the page past its top: the
// areas are asked for again.
TEST(HomeTabRoadTest, ASwipeDownRefreshesTheAreas) {
    testing::AppHarness harness;
    HomePageViewController* home = startWithAreas(harness, {{"activity_you_like", {homeActivity(6)}}});
    ASSERT_TRUE(home);
    const auto asked = [&] {
        const auto requests = harness.server().requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const auto& request) { return request.path == "/activity/main/"; });
    };
    const auto before = asked();

    harness.command("swipe down");
    EXPECT_TRUE(harness.runUntil([&] { return asked() == before + 1; }));
    EXPECT_TRUE(harness.runUntil([&] { return !home->pullToRefreshView()->isAnimating(); }));
    EXPECT_EQ(home->containScrollView()->contentOffset(), CGPointMake(0, 0));
}

}  // namespace
}  // namespace quelto
