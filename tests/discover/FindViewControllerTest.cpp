// The discover tab: its buttons' places by screen, the staggered spring entry with the red
// points coming back once the buttons landed, the exit, the counters heard from any thread,
// and the taps' analytics.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "discover/FindViewController.h"
#include "discover/FindVoteViewController.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/UsageAnalytics.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "support/Screenshots.h"
#include "support/TestWorld.h"
#include "ui/SpringAnimation.h"
#include "ui/UIDevice.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UIViewAnimator.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// These tests make the page alone and drive it by calling viewVisable and viewInVisable and moving
// the clock by hand. FindTabTest further down goes through the main screen instead.
class FindViewControllerTest : public testing::WorldTest {
protected:
    // The page as the main screen makes it: its view placed in a container `height` high.
    std::shared_ptr<FindViewController> pageOn(double width, double height) {
        auto page = std::make_shared<FindViewController>();
        // The frame comes before setupUI because the buttons are placed from the view's size:
        // their resting x is its width and their rows share out its height.
        page->view()->setFrame(CGRectMake(0, 0, width, height));
        page->setupUI();
        return page;
    }

    // The order is that of the rows from top to bottom, of the staggered starts and of the
    // expected analytics keys, so the loops over this list depend on it.
    std::vector<QVRedPointBtn*> buttons(const FindViewController& page) const {
        return {page.activityBtn(), page.voteBtn(), page.showBtn()};
    }

    // Moving the clock makes delayed work due, and pumping the loop runs it. The tests check the
    // buttons after both.
    void advance(std::chrono::milliseconds by) {
        world.clock().advance(by);
        world.loop().pump();
    }

    QVPublishAtomManger& posts = QVPublishAtomManger::sharedInstance();
};

TEST_F(FindViewControllerTest, ButtonsSitInACentredColumnSizedByTheScreen) {
    struct Screen {
        const char* name;
        UIUserInterfaceIdiom idiom;
        double height;
        double side;
        double font;
    };
    // The tablet is the tallest screen yet expects the short phone's 100 point buttons and 14
    // point font, so height alone doesn't decide the size: the idiom counts as well.
    for (const Screen& screen : {Screen{"short phone", UIUserInterfaceIdiom::Phone, 480, 100, 14},
                                 Screen{"tall phone", UIUserInterfaceIdiom::Phone, 568, 110, 15},
                                 Screen{"tablet", UIUserInterfaceIdiom::Pad, 1024, 100, 14}}) {
        SCOPED_TRACE(screen.name);
        // Idiom and bounds are set before the page is made, since the buttons take their size from
        // them while they are built.
        UIDevice::currentDevice().setUserInterfaceIdiom(screen.idiom);
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, screen.height));
        const double pageHeight = screen.height - 52;
        auto page = pageOn(320, pageHeight);
        // Below the top 64 points, three buttons and four equal gaps fill the page. On the tall
        // phone the page is 516 high, so the gap is (516 - 64 - 330) / 4 = 30.5 and the rows start
        // at 94.5, 235 and 375.5.
        const double gap = (pageHeight - 64 - 3 * screen.side) / 4;
        int row = 0;
        for (QVRedPointBtn* button : buttons(*page)) {
            // Resting off the right edge until the tab is shown.
            EXPECT_EQ(button->frame(), CGRectMake(320, 64 + gap + row * (screen.side + gap),
                                                  screen.side, screen.side));
            EXPECT_EQ(button->titleLabel()->font().pointSize(), screen.font);
            ++row;
        }
        page->viewVisable();
        // One second is well past the last button's start, 200 ms after the first. A 110 point
        // button then sits at x = 105 and a 100 point one at x = 110.
        advance(1s);
        EXPECT_EQ(page->voteBtn()->frame().origin.x, (320 - screen.side) / 2);
    }
    EXPECT_EQ(buttons(*pageOn(320, 500))[0]->titleForState(UIControlStateNormal), "FIND_PAGE_ACTIVITY");
}

TEST_F(FindViewControllerTest, TheEntrySpringsTheButtonsInOneAfterTheOtherAndTheRedPointsFollow) {
    // With completions tied to the clock, the test can look at the buttons between the start of a
    // spring and its landing.
    UIViewAnimator::current().setCompletionTiming(UIViewAnimator::CompletionTiming::OnClock);
    auto page = pageOn(375, 615);
    // The count is set and heard before the entry, so there is a red point for the entry to take
    // away and bring back.
    posts.voteUpdateCount.set(1);
    world.loop().pump();
    ASSERT_NE(page->voteBtn()->redPointImageView(), nullptr);

    page->viewVisable();
    const double resting = (375 - 110) / 2.0;
    for (QVRedPointBtn* button : buttons(*page)) {
        EXPECT_FALSE(button->isHidden());
        EXPECT_EQ(button->redPointImageView(), nullptr) << "the points wait for the landing";
        // All three buttons carry the animation from the outset, even the two whose frames are
        // still off the edge.
        EXPECT_NE(button->layer().animationForKey(SpringAnimation::kKey), nullptr);
    }
    // The frame takes its final value, 132.5, as soon as a button starts, while its spring is
    // still running. A frame at rest therefore doesn't mean that the button has landed.
    EXPECT_EQ(page->activityBtn()->frame().origin.x, resting) << "the first starts at once";
    EXPECT_EQ(page->voteBtn()->frame().origin.x, 375);
    // The starts are 100 ms apart: activity at 0, vote at 100 and show at 200.
    advance(100ms);
    EXPECT_EQ(page->voteBtn()->frame().origin.x, resting);
    EXPECT_EQ(page->showBtn()->frame().origin.x, 375);
    advance(100ms);
    EXPECT_EQ(page->showBtn()->frame().origin.x, resting);
    EXPECT_EQ(page->voteBtn()->redPointImageView(), nullptr);

    advance(2s);
    QVRedPointBtn* vote = page->voteBtn();
    ASSERT_NE(vote->redPointImageView(), nullptr);
    // Only the vote counter was raised, so landing gives a point to that button alone.
    EXPECT_EQ(page->activityBtn()->redPointImageView(), nullptr);
    const CGRect picture = vote->imageView()->frame();
    // The point is 8 by 8 and starts at the right edge of the button's picture, level with its
    // top.
    EXPECT_EQ(vote->redPointImageView()->frame(),
              CGRectMake(CGRectGetMaxX(picture), picture.origin.y, 8, 8));
    EXPECT_EQ(vote->redPointImageView()->backgroundColor(), FindViewController::kRedPointColor);
    EXPECT_EQ(vote->layer().animationForKey(SpringAnimation::kKey), nullptr);

    page->viewInVisable();
    for (QVRedPointBtn* button : buttons(*page)) {
        EXPECT_TRUE(button->isHidden());
        EXPECT_EQ(button->frame().origin.x, 375);
        // The vote counter is still 1 here, so it is the exit that removes the point and not a
        // change of the count.
        EXPECT_EQ(button->redPointImageView(), nullptr);
    }
}

TEST_F(FindViewControllerTest, CountersChangedOnAnyThreadMoveTheRedPointsOnTheMainQueue) {
    auto page = pageOn(375, 615);
    // Joining the thread guarantees that the counter has changed before the next check. The point
    // is still missing because the update waits for the main loop.
    std::thread([&] { posts.activityUpdateCount.set(1); }).join();
    EXPECT_EQ(page->activityBtn()->redPointImageView(), nullptr);
    world.loop().pump();
    EXPECT_NE(page->activityBtn()->redPointImageView(), nullptr);
    std::thread([&] { posts.activityUpdateCount.set(0); }).join();
    world.loop().pump();
    EXPECT_EQ(page->activityBtn()->redPointImageView(), nullptr);

    // A change heard after the page went does nothing.
    std::thread([&] { posts.blogUpdateCount.set(1); }).join();
    // The page is destroyed between the change and the pump, so the queued update runs with its
    // page gone. The test passes if that pump ends without a crash.
    page.reset();
    world.loop().pump();
}

TEST_F(FindViewControllerTest, EachButtonRecordsItsClick) {
    auto page = pageOn(375, 615);
    for (QVRedPointBtn* button : buttons(*page)) {
        // The page was never shown and its buttons rest off the edge, so the event is sent to them
        // directly instead of by a tap.
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    const auto records = UsageAnalytics::sharedInstance().records();
    // Only the last three records are read, as others may precede them. The check also guards the
    // subtraction below, which would wrap around with fewer than three.
    ASSERT_GE(records.size(), 3u);
    std::vector<std::string> keys;
    for (std::size_t i = records.size() - 3; i < records.size(); ++i) {
        EXPECT_EQ(records[i].name, "find_item_click");
        keys.push_back(records[i].attributes.at("key"));
    }
    // The keys are fixed words and not the buttons' titles, which this fixture shows as string
    // table keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"活动", "投票", "秀"}));
}

// The whole app, signed in, with a new vote counted.
class FindTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sign-in is saved before the launch so that the app starts signed in. A failed start
        // ends the test here, before its body runs.
        harness.saveSignIn(42, "token");
        harness.launch();
        ASSERT_TRUE(harness.runUntilStarted());
        // The raised count gives the vote button a reason for a red point, which makes its absence
        // after leaving the tab meaningful.
        QVPublishAtomManger::sharedInstance().voteUpdateCount.set(1);
        harness.world().loop().pump();
    }

    // The discover tab chosen on the main screen, as a finger chooses it.
    FindViewController* chooseTab() {
        harness.mainScreen().tabItem(ViewController::kFoundTabTag)->tap();
        harness.world().loop().pump();
        return harness.mainScreen().findViewController();
    }

    testing::AppHarness harness;
};

// Through the main screen: the tab makes the page on its first visit and tells it when it is
// shown and left.
TEST_F(FindTabTest, TheMainScreenShowsAndHidesTheButtonsWithTheTab) {
    LocalizedStringTable::current().setShowsKeys(false);
    ViewController& main = harness.mainScreen();
    FindViewController* find = chooseTab();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->title(), "发现");
    harness.world().clock().advance(1s);
    harness.world().loop().pump();
    EXPECT_FALSE(find->showBtn()->isHidden());
    // The page's width comes from the running app, so this only asks that the button has left its
    // resting place at the right edge.
    EXPECT_LT(find->showBtn()->frame().origin.x, find->view()->frame().size.width);
    const auto drawn = testing::saveScreenshot(*main.view(), "discover-tab");
    EXPECT_TRUE(drawn.shows(*find->showBtn()));
    EXPECT_TRUE(drawn.shows(*find->voteBtn()));

    find->voteBtn()->tap();
    harness.world().clock().advance(1s);
    harness.world().loop().pump();
    ASSERT_NE(dynamic_cast<FindVoteViewController*>(harness.topScreen()), nullptr) << typeid(*harness.topScreen()).name();
    // The vote list is popped first, so that the tab is changed from the main screen and not from
    // under another page.
    harness.topScreen()->navigationController()->popViewControllerAnimated(false);
    harness.world().loop().pump();

    main.tabItem(ViewController::kNewsTabTag)->tap();
    harness.world().clock().advance(1s);
    harness.world().loop().pump();
    EXPECT_TRUE(find->showBtn()->isHidden());
}

// Leaving the tab before every button has started its spring: the springs still waiting land
// nothing, and no red point shows on a hidden button.
TEST_F(FindTabTest, LeavingTheTabAtOnceStopsTheSpringsStillWaiting) {
    FindViewController* find = chooseTab();
    ASSERT_NE(find, nullptr);
    // After 100 ms the show button, due at 200 ms, can't have started, so leaving now catches at
    // least one spring still waiting.
    harness.world().clock().advance(100ms);
    harness.mainScreen().tabItem(ViewController::kNewsTabTag)->tap();
    // Two seconds pass all the starts and landings, so a spring that had survived the exit would
    // have moved its button by now.
    harness.world().clock().advance(2s);
    harness.world().loop().pump();
    const double away = find->view()->frame().size.width;
    for (QVRedPointBtn* button : {find->activityBtn(), find->voteBtn(), find->showBtn()}) {
        EXPECT_TRUE(button->isHidden());
        EXPECT_EQ(button->frame().origin.x, away);
        EXPECT_EQ(button->redPointImageView(), nullptr);
    }
}

}  // namespace
}  // namespace quelto
