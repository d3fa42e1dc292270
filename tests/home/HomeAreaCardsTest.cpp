// The home tab's area cards: the ticker's steps and lines, the friends' strip, the guess card's
// height; and the two repeating timers (banner, ticker), which stop outside the window and
// never keep their view alive.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "feed/ActivityFriendJoinedAtomView.h"
#include "feed/GuessLikeActivityAtomView.h"
#include "home/HomeActivityFriendJoinedView.h"
#include "home/HomeActivityShowAlertView.h"
#include "home/HomeFixtures.h"
#include "home/HomeGuessLikeActivityView.h"
#include "home/QVHotView.h"
#include "media/QVMediaFile.h"
#include "support/TestWorld.h"
#include "ui/UIButton.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::homePost;
using testing::homePosts;

// Builds each card by hand, feeds it through update() and reads back labels, frames and the posts
// its handles receive. Time moves only when a test advances the world's clock, so the ticker's
// steps can be counted exactly. The expected frames and heights are computed from the card width
// rather than read from the views. The two timer tests share one table of cards and run the same
// steps on each, the first with the fixture's window and the second with a window of its own.
constexpr double kCardWidth = 320;

// The type is a string: the ticker cases use "0" for pictures and "2" for voice.
std::shared_ptr<QVMediaFile> mediaOfType(const char* type) {
    auto media = std::make_shared<QVMediaFile>();
    media->type = type;
    return media;
}

class HomeAreaCardsTest : public testing::WorldTest {
protected:
    std::shared_ptr<UIWindow> window = testing::keyWindow();
};

TEST_F(HomeAreaCardsTest, TheTickerStepsAtOnceThenEveryTwoAndAHalfSecondsAndKeepsCountingAcrossLists) {
    auto ticker = std::make_shared<HomeActivityShowAlertView>(CGRectMake(0, 0, kCardWidth, 42));
    // The ticker has to be in the window before it is updated, because its timer runs only there.
    window->addSubview(ticker);
    std::vector<std::int64_t> shown;
    ticker->setShowActivityDetailHandle([&](const std::shared_ptr<QVPublishAtom>& atom) { shown.push_back(atom->id); });
    // Returns the present line and then one more for each 2.5 seconds, so steps(3) reads three
    // lines and moves the clock by 5 seconds.
    const auto steps = [&](std::size_t count) {
        std::vector<std::string> lines{ticker->showLable()->text()};
        for (std::size_t step = 1; step < count; ++step) {
            world.clock().advance(2500ms);
            lines.push_back(ticker->showLable()->text());
        }
        return lines;
    };

    // With one post the text stays the same, but the count still moves on at each step, as the
    // next list shows.
    ticker->update(homePosts({1}));
    EXPECT_EQ(steps(3), (std::vector<std::string>{"活动1", "活动1", "活动1"}));
    ticker->update(homePosts({1, 2, 3}));  // goes on from the index the last list reached: 3, then 4
    // The first list used up steps 1 to 3, so these are steps 4 to 7. Modulo three posts they give
    // the positions 1, 2, 0, 1, counted from zero, hence posts 2, 3, 1, 2.
    EXPECT_EQ(steps(4), (std::vector<std::string>{"活动2", "活动3", "活动1", "活动2"}));
    EXPECT_EQ(ticker->showLable()->layer().animationForKey("transition") != nullptr, true);

    // The line and the button open the post on show.
    ticker->activityShowAction();
    // The cast is unchecked, so the ticker's first recognizer has to be its tap recognizer.
    static_cast<UITapGestureRecognizer*>(ticker->gestureRecognizers().at(0).get())->tap();
    for (UIButton* button : ticker->findViewsOfType<UIButton>()) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    // One entry each from the action, the tap and the button. A second button in the ticker would
    // add a fourth.
    EXPECT_EQ(shown, (std::vector<std::int64_t>{2, 2, 2}));
}

TEST_F(HomeAreaCardsTest, TheTickerLineSaysWhatThePostHolds) {
    const struct {
        const char* name;
        std::int32_t type;
        const char* text;
        std::vector<const char*> media;
        // For a blog the text comes first, then pictures, then voice, so media "0" with "2" gives
        // the picture line. The other types show their title even when they hold a text or media.
        std::string line;
    } cases[] = {
        {"a vote with a text", QVPublishAtom::kTypeVote, "说明", {}, "标题"},
        {"a blog with a text and pictures", QVPublishAtom::kTypeBlog, "正文", {"0"}, "正文"},
        {"a blog of pictures", QVPublishAtom::kTypeBlog, nullptr, {"0", "2"}, "HOME_PAGE_VIEW_ACTIVITY_IMAGE_SHOW"},
        {"a blog of voice", QVPublishAtom::kTypeBlog, nullptr, {"2"}, "HOME_PAGE_VIEW_ACTIVITY_AUDIO_SHOW"},
        {"an activity", QVPublishAtom::kTypeActivity, "说明", {"0"}, "标题"},
        {"a notice with other media", QVPublishAtom::kTypeActivityNotice, nullptr, {"1"}, "标题"},
    };
    for (const auto& c : cases) {
        auto post = homePost(1, c.type, "标题");
        // A null text leaves text_content unset, which is what sends a blog on to its media.
        if (c.text) {
            post->text_content = c.text;
        }
        post->media_files.emplace();
        for (const char* type : c.media) {
            post->media_files->push_back(mediaOfType(type));
        }
        EXPECT_EQ(HomeActivityShowAlertView::lineFor(*post), c.line) << c.name;
    }
}

TEST_F(HomeAreaCardsTest, TheFriendsStripLaysItsTilesSidewaysAndTheGuessCardStacksItsSummaries) {
    auto joined = std::make_shared<HomeActivityFriendJoinedView>(CGRectMake(0, 0, kCardWidth, 180));
    std::vector<std::int64_t> opened;
    joined->setShowActivityDetailHandle([&](const std::shared_ptr<QVPublishAtom>& atom) { opened.push_back(atom->id); });
    const double strip = 130;
    // 130 * 16 / 9 is about 231.1, so with the gap of 10 the tiles start about 241.1 apart.
    const double tile = strip * 16 / 9;
    for (const auto& [ids, count] : {std::pair{homePosts({5}), 1.0}, std::pair{homePosts({5, 6, 7}), 3.0}}) {
        joined->update(ids);
        const auto tiles = joined->activityScrollView()->findViewsOfType<ActivityFriendJoinedAtomView>();
        // The second round goes into the same card, so the count also proves that update()
        // replaces the earlier tile and does not add to it.
        ASSERT_EQ(tiles.size(), ids.size());
        EXPECT_EQ(joined->activityScrollView()->frame(), CGRectMake(10, 40, kCardWidth - 10, strip));
        // With three posts the last tile starts at 2 * 241.1, about 482.2, and the content is
        // about 723.3 wide: the gap of 10 follows the last tile too.
        EXPECT_EQ(tiles.back()->frame(), CGRectMake((count - 1) * (tile + 10), 0, tile, strip));
        EXPECT_DOUBLE_EQ(joined->activityScrollView()->contentSize().width, count * (tile + 10));
    }
    // Index 1 is the middle tile of the second list, post 6.
    joined->findViewsOfType<ActivityFriendJoinedAtomView>()[1]->showActivtyDetailAction();
    EXPECT_EQ(opened, std::vector<std::int64_t>{6});

    // Guess you like: h per summary, 16 between two, 40 above and the 44 footer below.
    const double h = GuessLikeActivityAtomView::computeAvitivtyAtomHeight(kCardWidth);
    EXPECT_DOUBLE_EQ(HomeGuessLikeActivityView::computeHeight(1, kCardWidth), h + 84);
    EXPECT_DOUBLE_EQ(HomeGuessLikeActivityView::computeHeight(3, kCardWidth), 3 * h + 32 + 84);
    // The height is n * (h + 16) + 68: one summary gives h + 84, three give 3h + 116, and none
    // leaves the bare 68.
    EXPECT_DOUBLE_EQ(HomeGuessLikeActivityView::computeHeight(0, kCardWidth), 68);
    auto guess = std::make_shared<HomeGuessLikeActivityView>(
        CGRectMake(0, 0, kCardWidth, HomeGuessLikeActivityView::computeHeight(3, kCardWidth)));
    int more = 0;
    guess->setMoreHandle([&] { ++more; });
    guess->update(homePosts({5, 6, 7}));
    const auto summaries = guess->findViewsOfType<GuessLikeActivityAtomView>();
    ASSERT_EQ(summaries.size(), 3u);
    // The third summary lies below two summaries and two gaps, inset by 10 on either side.
    EXPECT_EQ(summaries[2]->frame(), CGRectMake(10, 40 + 2 * (h + 16), kCardWidth - 20, h));
    // The footer's holder has to end exactly at the card's bottom edge, which ties the layout to
    // computeHeight(); changing one without the other fails here.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(guess->footerButton()->superview()->frame()), guess->frame().size.height);
    guess->footerButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    guess->moreButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(more, 2);
}

// The banner and the ticker, each with items that keep its timer going.
struct TimedCard {
    const char* name;
    std::function<std::shared_ptr<UIView>()> make;
    // Gives null while no timer runs. The tests ask again after each step and keep no pointer,
    // since a stop takes the timer away. Each entry casts to the class that its own make() built.
    std::function<Timer*(UIView&)> timer;
};

const TimedCard kTimedCards[] = {
    {"banner",
     [] {
         auto banner = std::make_shared<QVHotView>(CGRectMake(0, 0, kCardWidth, 180));
         banner->update({testing::hotActivity(1), testing::hotActivity(2)});
         return std::static_pointer_cast<UIView>(banner);
     },
     [](UIView& view) { return static_cast<QVHotView&>(view).autoPageTimer(); }},
    {"ticker",
     [] {
         auto ticker = std::make_shared<HomeActivityShowAlertView>(CGRectMake(0, 0, kCardWidth, 42));
         ticker->update(homePosts({1, 2}));
         return std::static_pointer_cast<UIView>(ticker);
     },
     [](UIView& view) { return static_cast<HomeActivityShowAlertView&>(view).showTimer(); }},
};

TEST_F(HomeAreaCardsTest, RepeatingTimersStopOutsideTheWindowAndComeBackWithIt) {
    for (const TimedCard& card : kTimedCards) {
        // The view sits in a holder so that it leaves the window through its parent, without being
        // removed itself.
        auto holder = std::make_shared<UIView>(CGRectMake(0, 0, kCardWidth, 200));
        window->addSubview(holder);
        std::shared_ptr<UIView> view = card.make();
        holder->addSubview(view);
        ASSERT_TRUE(card.timer(*view)) << card.name;

        // Its holder leaves the window (a page pushed over the home tab): the timer stops.
        holder->removeFromSuperview();
        EXPECT_FALSE(card.timer(*view)) << card.name;
        window->addSubview(holder);
        // No update() is called in between: coming back to the window is enough to start the timer
        // again.
        EXPECT_TRUE(card.timer(*view)) << card.name;

        // Removed for good: it stops and goes at the loop's next turn, however long time runs.
        std::weak_ptr<UIView> weak = view;
        view->removeFromSuperview();
        EXPECT_FALSE(card.timer(*view)) << card.name;
        // This was the test's last strong hold; from here the weak pointer tells whether anything
        // else still keeps the view.
        view.reset();
        world.loop().pump();
        EXPECT_TRUE(weak.expired()) << card.name;
        // Long enough for twelve ticker steps, so a timer left behind would fire with its view
        // already gone.
        world.clock().advance(30s);
    }
}

TEST_F(HomeAreaCardsTest, ATimerNeverKeepsItsViewAliveWhenTheWholeWindowGoes) {
    for (const TimedCard& card : kTimedCards) {
        // A window of its own, because the fixture's lives until the test ends.
        auto other = std::make_shared<UIWindow>(CGRectMake(0, 0, kCardWidth, 480));
        std::weak_ptr<UIView> weak;
        {
            // This hold ends with the block, which leaves the window as the view's owner when it
            // is let go.
            const auto view = card.make();
            other->addSubview(view);
            ASSERT_TRUE(card.timer(*view)) << card.name;
            weak = view;
        }
        // A window let go with its views tells them nothing: only the timer's weak hold lets the view go.
        other.reset();
        world.loop().pump();
        EXPECT_TRUE(weak.expired()) << card.name;
        world.clock().advance(30s);
    }
}

}  // namespace
}  // namespace quelto
