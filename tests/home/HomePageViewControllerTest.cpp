// The home tab's page: the cards in their order, the guide panel by what the areas hold, the
// page's height, the refresh triggers and where the taps lead.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "activities/ActivityAlertAtomView.h"
#include "activities/ActivityAlertViewController.h"
#include "activities/ActivityDetailViewController.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/QVGuideManager.h"
#include "foundation/AppContext.h"
#include "discover/DiscoverItemViewController.h"
#include "home/FriendJoinedActivityViewController.h"
#include "home/GuessYouLikeViewController.h"
#include "home/HomeActivityAlertView.h"
#include "home/HomeActivityFriendJoinedView.h"
#include "home/HomeActivityShowAlertView.h"
#include "home/HomeGuessLikeActivityView.h"
#include "home/HomePageManager.h"
#include "home/HomePageViewController.h"
#include "home/QVHomePageData.h"
#include "home/QVHotView.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishManager.h"
#include "services/UsageAnalytics.h"
#include "settings/QRScanViewController.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/PullToRefreshView.h"
#include "ui/ToastView.h"

namespace quelto {
namespace {

using Guide = HomePageViewController::Guide;
using testing::FakeResponse;

// Feeds the shared home manager with areas chosen by bit and checks what the page builds from
// them. Data goes in through importAreaData(), whose handles rebuild the cards before the call
// returns, so frames can be read at once; only the refresh tests wait for the server. Expected
// positions are worked out from the scroll view's size. Taps are sent through the cards' own
// handles and buttons, then checked against the screen stack and the recorded usage events.
nlohmann::json activityJson(std::int64_t id, std::int32_t type = 4) {
    return {{"id", id}, {"type", type}, {"title", "活动" + std::to_string(id)}};
}

// The areas whose bits are set in `areas`, `count` posts each (one banner item).
nlohmann::json areasJson(std::uint32_t areas, int count = 2) {
    // An area whose bit is not set is left out of the object entirely.
    nlohmann::json data = nlohmann::json::object();
    const auto posts = [count](std::int64_t first) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            list.push_back(activityJson(first + i));
        }
        return list;
    };
    // The banner gets a single item whatever the count, wrapped in "activity" as the service sends
    // it.
    if (areas & 1) {
        data["advertise_activity"] = {{{"activity", activityJson(100)}}};
    }
    const std::pair<std::uint32_t, const char*> keys[] = {
        {2, "start_activity"}, {4, "activity_show"}, {8, "friend_joined_activity"}, {16, "activity_you_like"}};
    for (const auto& [bit, key] : keys) {
        if (areas & bit) {
            // Ids start at ten times the bit: 20, 40, 80 and 160. An id therefore tells which area
            // a post came from, and the short lists used here do not overlap.
            data[key] = posts(bit * 10);
        }
    }
    return data;
}

class HomePageViewControllerTest : public testing::RestTest {
protected:
    // The page is placed inside a plain parent at the bottom of the stack, as a tab is, so
    // whatever a tap pushes lies above that parent.
    HomePageViewControllerTest() {
        testing::signInWithDatabase(100);
        home->setParent(main);
        main->view()->addSubview(home->viewHolder());
        // Refreshes that the page starts itself get a success without cards.
        server.route("GET", "/activity/main/", FakeResponse::json(R"({"meta":{"code":200},"data":{}})"));
    }

    // Bypasses the server. Called on the test's thread, it has rebuilt the page by the time it
    // returns.
    void show(std::uint32_t areas, int count = 2) {
        HomePageManager::sharedInstance().importAreaData(fromJson<QVHomePageData>(areasJson(areas, count)));
    }

    double width() const { return home->containScrollView()->bounds().size.width; }
    double height() const { return home->containScrollView()->bounds().size.height; }

    // Keeps only the home page's click records, in the order they were made, so that other usage
    // events do not disturb the comparison.
    std::vector<std::string> homeClicks() const {
        std::vector<std::string> labels;
        for (const auto& record : UsageAnalytics::sharedInstance().records()) {
            if (record.name == "home_page_click") {
                labels.push_back(record.attributes.at("key"));
            }
        }
        return labels;
    }

    // The spinning view stands for a running refresh, so this returns at once when none has begun.
    // The assertion ends only this helper; the test itself goes on.
    void refreshEnds() {
        ASSERT_TRUE(world.runUntil([&] { return !home->pullToRefreshView()->isAnimating(); }));
    }

    // The order matters: members are built as declared, and the stack needs the parent screen.
    std::shared_ptr<UIViewController> main = std::make_shared<UIViewController>();
    testing::ScreenStack screens{main};
    std::shared_ptr<HomePageViewController> home = std::make_shared<HomePageViewController>();
};

// A missing card gives no value, which keeps it apart from a card lying at 0.
template <class Card>
std::optional<double> yOf(Card* card) {
    return card ? std::optional(card->frame().origin.y) : std::nullopt;
}

TEST_F(HomePageViewControllerTest, CardsStackInAreaOrderWithTheGuideTheAreasCallFor) {
    const double w = width();
    const double h = height();
    const double hot = w * 9 / 16;
    // Two summaries, to match the default count of posts in show().
    const double guess = HomeGuessLikeActivityView::computeHeight(2, w);
    const std::optional<double> none;
    const struct {
        std::uint32_t areas;
        bool published;
        // The guess area alone rules the guide out. Otherwise an about-to-start area asks for
        // creating an activity unless the user has published. Without any area an unpublished user
        // gets the empty guide, and the remaining cases lead to the official accounts.
        Guide guide;
        // The cards are 176, 42 and 180 high after the banner, so with all five areas the friends
        // start at hot + 218. The guess card follows the friends with a gap of 16, at hot + 218 +
        // 180 + 16 = hot + 414, but directly below the banner it has no gap.
        std::vector<std::optional<double>> ys;  // banner, about to start, shows, friends, guess
        // Takes the height left below the cards, but at least 160. With four cards above it, that
        // minimum applies. Cases without a guide leave the frame empty, and it is not compared.
        CGRect guideFrame;
    } cases[] = {
        {0, false, Guide::Empty, {none, none, none, none, none}, CGRectMake(0, 0, w, h)},
        {0, true, Guide::FollowOfficialAccount, {none, none, none, none, none}, CGRectMake(0, 0, w, h)},
        {1, false, Guide::FollowOfficialAccount, {0, none, none, none, none},
         CGRectMake(0, hot, w, std::max(h - hot, 160.0))},
        {2, false, Guide::CreateActivity, {none, 0, none, none, none}, CGRectMake(0, 176, w, h - 176)},
        {1 | 2 | 4 | 8, false, Guide::CreateActivity, {0, hot, hot + 176, hot + 218, none},
         CGRectMake(0, hot + 398, w, 160)},
        {2 | 4, true, Guide::FollowOfficialAccount, {none, 0, 176, none, none}, CGRectMake(0, 218, w, h - 218)},
        {8, false, Guide::FollowOfficialAccount, {none, none, none, 0, none}, CGRectMake(0, 180, w, h - 180)},
        {8 | 16, false, Guide::None, {none, none, none, 0, 196}, {}},
        {1 | 16, false, Guide::None, {0, none, none, none, hot}, {}},
        {31, true, Guide::None, {0, hot, hot + 176, hot + 218, hot + 414}, {}},
    };
    for (const auto& c : cases) {
        // Set before the data arrives, so that the rebuild started by show() already sees it.
        QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kHomePagePublish, c.published);
        show(c.areas);
        const std::string name = "areas " + std::to_string(c.areas);
        EXPECT_EQ(home->guide(), c.guide) << name;
        const std::vector<std::optional<double>> ys = {yOf(home->hotView()), yOf(home->alertView()),
                                                       yOf(home->showView()), yOf(home->joinedView()),
                                                       yOf(home->guessView())};
        EXPECT_EQ(ys, c.ys) << name;
        // Adds up the heights alone; the 16 is added in the expected content height below. Where
        // friends and guess both show, it is the gap between them, otherwise it is space under the
        // last card.
        double cards = 0;
        for (UIView* card : std::initializer_list<UIView*>{home->hotView(), home->alertView(), home->showView(),
                                                           home->joinedView(), home->guessView()}) {
            cards += card ? card->frame().size.height : 0;
            EXPECT_TRUE(!card || card->superview() == home->containScrollView()) << name;
        }
        if (c.guide == Guide::None) {
            EXPECT_FALSE(home->guideView()) << name;
            EXPECT_DOUBLE_EQ(home->guessView()->frame().size.height, guess) << name;
            // A page shorter than the view still gets h + 1, one point more than the view, so it
            // can be scrolled.
            EXPECT_DOUBLE_EQ(home->containScrollView()->contentSize().height,
                             cards + 16 > h ? cards + 16 : h + 1)
                << name;
        } else {
            ASSERT_TRUE(home->guideView()) << name;
            EXPECT_EQ(home->guideView()->frame(), c.guideFrame) << name;
            // A guide that fills the page ends at h, which gives a content height of h + 16.
            EXPECT_DOUBLE_EQ(home->containScrollView()->contentSize().height,
                             std::max(CGRectGetMaxY(c.guideFrame) + 16, h + 1))
                << name;
        }
    }
}

TEST_F(HomePageViewControllerTest, NewDataRebuildsTheCardsFromTheTopKeepingThoseThatStay) {
    show(31, 3);
    // The pointer is kept so that the next data can be shown to refill this card and not to build
    // another.
    HomeActivityAlertView* alert = home->alertView();
    EXPECT_EQ(alert->alertView()->atom()->id, 20);

    // The about-to-start list shrinks to one new item; the banner and the shows go.
    HomePageManager::sharedInstance().importAreaData(fromJson<QVHomePageData>(nlohmann::json{
        {"start_activity", {activityJson(29)}},
        {"friend_joined_activity", {activityJson(80)}},
    }));
    EXPECT_EQ(home->alertView(), alert);
    // With the banner gone the card moves up to the top, and the friends follow at its height of
    // 176, since the shows between them are gone too.
    EXPECT_EQ(alert->frame(), CGRectMake(0, 0, width(), 176));
    EXPECT_EQ(alert->alertView()->atom()->id, 29);
    EXPECT_FALSE(home->hotView());
    EXPECT_FALSE(home->showView());
    EXPECT_EQ(home->joinedView()->frame().origin.y, 176);
    // The guess area is gone as well, so a guide returns, and the remaining about-to-start item
    // decides which one.
    EXPECT_EQ(home->guide(), Guide::CreateActivity);

    // Logout: every card goes and the empty guide fills the page.
    HomePageManager::sharedInstance().clean();
    EXPECT_FALSE(home->alertView());
    EXPECT_FALSE(home->joinedView());
    EXPECT_EQ(home->guide(), Guide::Empty);
}

// A card refilled with an activity whose start time does not read shows no time left, never the
// previous activity's countdown, and its timer stops.
TEST_F(HomePageViewControllerTest, ACardRefilledWithoutAReadableStartShowsNoTimeLeft) {
    const auto startsIn = [](std::int64_t id, const std::string& start) {
        nlohmann::json activity = activityJson(id);
        activity["start_time"] = start;
        return fromJson<QVHomePageData>(nlohmann::json{{"start_activity", {activity}}});
    };
    // The five spare hours keep the day count at 3 even if a little time passes: 3 days and 5
    // hours still read as 3 whole days. The time comes from the app's clock, the one the countdown
    // is measured against.
    const Date inThreeDays = AppContext::current().clock().now() + std::chrono::hours(3 * 24 + 5);
    HomePageManager::sharedInstance().importAreaData(startsIn(20, IOS8601::toIOS8601String(inThreeDays)));
    ActivityAlertAtomView* card = home->alertView()->alertView();
    ASSERT_EQ(card->countDownView()->dayCountDownAtomView()->number(), 3);

    // "soon" is a text but not an ISO 8601 time, so the field is present and does not read.
    HomePageManager::sharedInstance().importAreaData(startsIn(29, "soon"));
    // The same view has to be refilled for this test to mean anything, since a new one would have
    // no earlier countdown to show.
    ASSERT_EQ(home->alertView()->alertView(), card);
    ASSERT_EQ(card->atom()->id, 29);
    QVCountDownView& countDown = *card->countDownView();
    for (const auto& cell : {countDown.hourCountDownAtomView(), countDown.minuteCountDownAtomView(),
                             countDown.secondCountDownAtomView()}) {
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->number(), 0);
    }
    // No timer may be left, or it would go on counting for an activity without a start.
    EXPECT_FALSE(countDown.countDownTimer());
}

TEST_F(HomePageViewControllerTest, TapsOpenTheirPagesAndAreCounted) {
    // All five areas, because each tap below goes through a card that has to exist.
    show(31);
    auto vote = fromJson<QVPublishAtom>(activityJson(55, QVPublishAtom::kTypeVote));
    auto activity = fromJson<QVPublishAtom>(activityJson(56));
    const auto pages = [&] { return screens.stack->viewControllers().size(); };
    const std::size_t start = pages();

    const struct {
        const char* name;
        std::function<void()> tap;
        const char* label;
        // Left null where only the label matters: such a tap is counted, but the page it opens is
        // not checked.
        std::function<bool()> opened;
    } taps[] = {
        {"banner", [&] { home->hotView()->showActivityDetailHandle()(activity); }, "热门推荐",
         [&] { return dynamic_cast<ActivityDetailViewController*>(screens.stack->topViewController()) != nullptr; }},
        {"about to start", [&] { home->alertView()->showActivityDetailHandle()(activity); }, "即将开始", nullptr},
        {"about to start, more", [&] { home->alertView()->moreButton()->sendActionsForControlEvents(UIControlEventTouchUpInside); },
         "即将开始_更多",
         [&] { return dynamic_cast<ActivityAlertViewController*>(screens.stack->topViewController()) != nullptr; }},
        {"shows, a vote", [&] { home->showView()->showActivityDetailHandle()(vote); }, "活动秀",
         [&] { return dynamic_cast<DiscoverItemViewController*>(screens.stack->topViewController()) != nullptr; }},
        {"friends joined", [&] { home->joinedView()->showActivityDetailHandle()(activity); }, "好友参加", nullptr},
        {"friends joined, more", [&] { home->joinedView()->moreAction(); }, "好友参加_更多",
         [&] { return dynamic_cast<FriendJoinedActivityViewController*>(screens.stack->topViewController()) != nullptr; }},
        {"guess you like", [&] { home->guessView()->showActivityDetailHandle()(activity); }, "猜你喜欢", nullptr},
        {"guess you like, more", [&] { home->guessView()->footerButton()->sendActionsForControlEvents(UIControlEventTouchUpInside); },
         "猜你喜欢_更多",
         [&] { return dynamic_cast<GuessYouLikeViewController*>(screens.stack->topViewController()) != nullptr; }},
        {"scan", [&] { home->scanAction(); }, "扫描二维码",
         [&] { return dynamic_cast<QRScanViewController*>(screens.stack->topViewController()) != nullptr; }},
    };
    std::vector<std::string> labels;
    for (const auto& tap : taps) {
        tap.tap();
        labels.push_back(tap.label);
        if (tap.opened) {
            EXPECT_TRUE(tap.opened()) << tap.name;
        }
        // Back to the bottom page after each tap, so that the next check of the top page cannot be
        // met by an earlier one.
        screens.stack->popToViewController(main.get(), false);
        world.loop().pump();
    }
    // The whole list is compared, so a tap counted twice, under another label or not at all fails.
    EXPECT_EQ(homeClicks(), labels);
    EXPECT_EQ(pages(), start);
}

TEST_F(HomePageViewControllerTest, AnActivityStillBeingSentOnlySaysSoAndAFailedOneOpensNothing) {
    auto activity = fromJson<QVPublishAtom>(activityJson(56));
    // The test's two states: 1 while the activity is being sent, 2 once sending has failed.
    activity->publishState.set(1);
    home->showActivityDetail(activity);
    const auto* toast = screens.window->findViewOfType<ToastView>();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message(), "PUBLIC_ALERT_PUBLISHING");
    activity->publishState.set(2);
    home->showActivityDetail(activity);
    // Checked after both calls, so it covers the activity being sent as well as the failed one.
    EXPECT_FALSE(dynamic_cast<ActivityDetailViewController*>(screens.stack->topViewController()));
}

TEST_F(HomePageViewControllerTest, SentActivitiesAndEveryChangeOfFollowedAccountsRefreshTheHomeData) {
    // Lets a refresh already under way finish first, or its request could be counted as caused by
    // a post below.
    refreshEnds();
    const std::size_t before = server.requestCount();
    const auto post = [](std::int32_t type) {
        NotificationCenter::defaultCenter().post(QVPublishManager::kPostSucceed,
                                                 fromJson<QVPublishAtom>(activityJson(70, type)));
    };
    post(QVPublishAtom::kTypeBlog);
    // One turn of the loop gives a wrongly started refresh the chance to reach the server before
    // the count is read.
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), before);
    post(QVPublishAtom::kTypeActivity);
    refreshEnds();
    EXPECT_EQ(server.requestCount(), before + 1);

    // Set to the same value, from another thread: a refresh still.
    const std::int64_t same = QVContactsManager::sharedInstance().officialAccountsCount.get();
    std::thread([same] { QVContactsManager::sharedInstance().officialAccountsCount.set(same); }).join();
    // Waits for the request itself first. The change comes from another thread, so the refresh may
    // not have begun yet, and refreshEnds() alone could return before it starts.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == before + 2; }));
    refreshEnds();
    EXPECT_EQ(server.requests().back().query, "flag=31");
}

}  // namespace
}  // namespace quelto
