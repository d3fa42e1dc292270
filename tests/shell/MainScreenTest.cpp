/*
 * Checks the main screen's tab bar and pages, the red points on its tabs, and the layout of the
 * introduction shown to new users. The main screen tests start the whole app through a harness,
 * tap tabs or set counters on the shared managers, and let the loop run before they look at a
 * tab's red point. The introduction tests need no app: they build the views directly in a bare
 * test world, where the screen size or the frame given decides the layout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "chat/QVChatsManager.h"
#include "comments/LikeCommentManager.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtomManger.h"
#include "shell/FeaturesIntroduceView.h"
#include "shell/IntroduceViewController.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/UIScreen.h"

namespace quelto {
namespace {

using testing::AppHarness;

// A new fixture, and so a new harness, is built for each test; counters are set on the shared
// managers after the launch.
class MainScreenTest : public ::testing::Test {
protected:
    AppHarness harness;

    // Launches without a saved sign-in and pumps once so that the start's queued work is done. The
    // screen returned belongs to the harness and must not outlive it.
    ViewController& launched() {
        harness.launch();
        harness.world().loop().pump();
        return harness.mainScreen();
    }

    // Pumps before looking, so that a counter just set has reached the tab's button. Set all
    // counters of a sum before calling this, or a half-changed sum is judged.
    bool hasRedPoint(int tag) {
        harness.world().loop().pump();
        return harness.mainScreen().tabItem(tag)->redPointImageView() != nullptr;
    }
};

TEST_F(MainScreenTest, TabsSelectAndMakeTheirPagesOnFirstShow) {
    ViewController& main = launched();
    const double width = main.view()->bounds().size.width;
    // The bar is 52 points high and sits on the bottom edge: in a view 667 high it starts at 615.
    EXPECT_EQ(main.tabView()->frame(), CGRectMake(0, main.view()->bounds().size.height - 52, width, 52));
    EXPECT_TRUE(main.tabItem(ViewController::kNewsTabTag)->isSelected());
    EXPECT_NE(main.page(0), nullptr);
    EXPECT_EQ(main.page(1), nullptr);

    struct Case {
        int tag;
        int page;
        const char* title;
    };
    // The first page comes last, so the round also covers going back to a page that already
    // exists. Pages lie side by side: with a width of 375, page 2 stands at 750 and the scroll
    // view's offset is 750 too.
    for (const Case& c : {Case{ViewController::kMsgTabTag, 1, "MAIN_VIEW_TAB_ITEM_MSG"},
                          Case{ViewController::kFoundTabTag, 2, "MAIN_VIEW_TAB_ITEM_FIND"},
                          Case{ViewController::kSetTabTag, 3, "MAIN_VIEW_TAB_ITEM_ME"},
                          Case{ViewController::kNewsTabTag, 0, "MAIN_VIEW_TAB_ITEM_RUVU"}}) {
        SCOPED_TRACE(c.title);
        main.tabItem(c.tag)->tap();
        ASSERT_NE(main.page(c.page), nullptr);
        EXPECT_EQ(main.page(c.page)->title(), c.title);
        EXPECT_EQ(main.page(c.page)->view()->frame().origin.x, c.page * width);
        EXPECT_EQ(main.containerScrollView()->contentOffset().x, c.page * width);
        for (int tag : {ViewController::kNewsTabTag, ViewController::kMsgTabTag, ViewController::kFoundTabTag,
                        ViewController::kSetTabTag}) {
            EXPECT_EQ(main.tabItem(tag)->isSelected(), tag == c.tag);
        }
    }
    // The round ended on the news tab, so the personal page exists by now but is not the one in
    // view.
    EXPECT_FALSE(main.checkPersonalCenterVisable());
    main.tabItem(ViewController::kSetTabTag)->tap();
    EXPECT_TRUE(main.checkPersonalCenterVisable());
    // The plus button selects nothing.
    main.tabItem(ViewController::kPlusTabTag)->tap();
    EXPECT_TRUE(main.tabItem(ViewController::kSetTabTag)->isSelected());
}

TEST_F(MainScreenTest, RedPointsShowWhileTheirCountersSumToNonZero) {
    launched();
    EXPECT_FALSE(hasRedPoint(ViewController::kMsgTabTag));

    LikeCommentManager::sharedInstance().unReadLikesCount.set(1);
    EXPECT_TRUE(hasRedPoint(ViewController::kMsgTabTag));
    // The sum decides, not the single counters: 1 + -1 is 0, so the point goes although neither
    // counter is zero.
    QVChatsManager::sharedInstance().unReadMsgCount.set(-1);
    EXPECT_FALSE(hasRedPoint(ViewController::kMsgTabTag));

    QVContactsManager::sharedInstance().pendingFriendCount.set(2);
    EXPECT_TRUE(hasRedPoint(ViewController::kSetTabTag));
    QVContactsManager::sharedInstance().pendingFriendCount.set(0);
    EXPECT_FALSE(hasRedPoint(ViewController::kSetTabTag));

    QVPublishAtomManger::sharedInstance().voteUpdateCount.set(1);
    EXPECT_TRUE(hasRedPoint(ViewController::kFoundTabTag));
    QVRedPointBtn* found = harness.mainScreen().tabItem(ViewController::kFoundTabTag);
    // The point is 8 by 8 and starts at the top right corner of the tab's picture, so it is placed
    // from the picture's frame and not the button's.
    const CGRect image = found->imageView()->frame();
    EXPECT_EQ(found->redPointImageView()->frame(),
              CGRectMake(image.origin.x + image.size.width, image.origin.y, 8, 8));
}

// Counters read from a damaged database may hold any number: the sums neither overflow nor cut
// a counter short.
TEST_F(MainScreenTest, RedPointsSumCountersOfAnySizeWithoutOverflowing) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int64_t first;
        std::int64_t second;
        bool shown;
    };
    // Each pair catches a different shortcut. Two minimums wrap to 0 in 64 bits and would hide the
    // point; 1 << 32 cut to 32 bits is 0 as well; the maximum plus the minimum is -1 and must
    // show. Just 5 and -5 truly cancel out.
    const Case cases[] = {
        {kInt32Max, 1, true}, {kMax, kMax, true}, {kMin, kMin, true},
        {std::int64_t{1} << 32, 0, true}, {kMax, kMin, true}, {5, -5, false},
    };
    launched();
    LikeCommentManager& likes = LikeCommentManager::sharedInstance();
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    QVPublishAtomManger& posts = QVPublishAtomManger::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.second));
        // Both counters are overwritten in each round, so nothing carries over between cases. The
        // messages tab also adds unReadMsgCount, which must stay 0 here for 5 and -5 to hide the
        // point.
        likes.unReadLikesCount.set(c.first);
        likes.unReadCommentsCount.set(c.second);
        EXPECT_EQ(hasRedPoint(ViewController::kMsgTabTag), c.shown);
        contacts.pendingFriendCount.set(c.first);
        contacts.pendingApplicationCount.set(c.second);
        EXPECT_EQ(hasRedPoint(ViewController::kSetTabTag), c.shown);
        posts.activityUpdateCount.set(c.first);
        posts.voteUpdateCount.set(c.second);
        EXPECT_EQ(hasRedPoint(ViewController::kFoundTabTag), c.shown);
    }
}

TEST(IntroducePagesTest, LayoutFollowsTheScreenHeight) {
    struct Case {
        CGSize screen;
        double dotsY;
        double buttonY;
    };
    // The dots sit 76 points above the bottom on the 667 screen (667 - 591) and 56 on the two
    // smaller ones. The button is 70 above the dots, but 55 on the shortest screen.
    for (const Case& c : {Case{{375, 667}, 591, 521}, Case{{320, 568}, 512, 442}, Case{{320, 480}, 424, 369}}) {
        testing::TestWorld world;
        // The screen size must be set before the controller is made and its view loaded, since the
        // layout is taken from it.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, c.screen.width, c.screen.height));
        auto intro = std::make_shared<IntroduceViewController>();
        // Asking for the view loads it, which makes the controls read below.
        intro->view();
        EXPECT_EQ(intro->pageController()->frame().origin.y, c.dotsY);
        EXPECT_EQ(intro->signUpButton()->frame().origin.y, c.buttonY);
        EXPECT_EQ(intro->scrollView()->contentSize().width, 4 * c.screen.width);
        // The dots are the pages' own pictures, the current one larger.
        UIPageControl& dots = *intro->pageController();
        ASSERT_TRUE(dots.currentPageImage() && dots.pageImage());
        EXPECT_EQ(dots.currentPageImage()->size(), CGSizeMake(12, 12));
        EXPECT_EQ(dots.pageImage()->size(), CGSizeMake(8, 8));
        EXPECT_EQ(dots.dotFrames().size(), 4u);

        // Half way keeps the earlier page's dot.
        intro->scrollView()->setContentOffset(CGPointMake(c.screen.width * 1.5, 0));
        // The callback is called by hand after the offset is set. At 1.5 widths, 562.5 on a 375
        // screen, rounding up would give page 2, but page 1 is expected.
        intro->scrollViewDidScroll(intro->scrollView());
        EXPECT_EQ(intro->pageController()->currentPage(), 1);
    }
}

TEST(IntroducePagesTest, FeaturePanelKeepsThePicturesProportions) {
    testing::TestWorld world;
    FeaturesIntroduceView panel(CGRectMake(0, 0, 320, 500));
    // The picture is scaled, so its sides are fractions and are compared within 0.01; their ratio
    // is about 1.098. The label's height is a whole 180 and is compared exactly.
    EXPECT_NEAR(panel.introduceImageView()->frame().size.width, 212.74, 0.01);
    EXPECT_NEAR(panel.introduceImageView()->frame().size.height, 193.78, 0.01);
    EXPECT_EQ(panel.introduceLabel()->frame().size.height, 180);
}

}  // namespace
}  // namespace quelto
