/*
 * Checks what screens inherit from their base controller: a waiting indicator that hides itself,
 * an edge swipe that goes back, page timing, and observations with an end. The tests advance the
 * world's clock by hand, so a timeout can be checked one second before and exactly when it falls
 * due. Tests that need screens to appear and leave put them on a ScreenStack, while the others use
 * a lone controller. Two small subclasses stand for real screens.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ScreenStack.h"
#include "foundation/Observable.h"
#include "services/UsageAnalytics.h"
#include "support/TestWorld.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::ScreenStack;
using testing::WorldTest;

// Adds nothing but a class name of its own, which the page records must show instead of the
// base's.
class MomentsViewController : public QVViewController {};

class QVViewControllerTest : public WorldTest {
protected:
    // Returns the first edge recognizer of the screen's view, or null. The view keeps ownership,
    // so the pointer is good only as long as the view is.
    static UIScreenEdgePanGestureRecognizer* edgeSwipe(UIViewController& screen) {
        for (const auto& recognizer : screen.view()->gestureRecognizers()) {
            if (auto* edge = dynamic_cast<UIScreenEdgePanGestureRecognizer*>(recognizer.get())) {
                return edge;
            }
        }
        return nullptr;
    }
};

TEST_F(QVViewControllerTest, TwoShowsLeaveOneIndicatorHiddenTwentySecondsAfterTheSecond) {
    auto screen = std::make_shared<QVViewController>();
    screen->showWaittingView();
    world.clock().advance(15s);
    screen->showWaittingView();
    // The second show must not stack another indicator on the first.
    EXPECT_EQ(screen->view()->findViewsOfType<ProgressHUD>().size(), 1u);
    ProgressHUD* hud = screen->progressView();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->mode, ProgressHUDMode::CustomView);
    EXPECT_EQ(hud->color, UIColor::clearColor());

    world.clock().advance(19s);  // 34 s after the first show, 19 s after the second
    EXPECT_EQ(screen->progressView(), hud);
    // Now 35 s after the first show and 20 s after the second. Had the first timer survived the
    // second show, the indicator would have gone at 20 s.
    world.clock().advance(1s);
    EXPECT_EQ(screen->progressView(), nullptr);
    EXPECT_TRUE(screen->view()->findViewsOfType<ProgressHUD>().empty());

    screen->hideWaittingView();  // nothing shown: nothing happens
    EXPECT_EQ(screen->progressView(), nullptr);
}

TEST_F(QVViewControllerTest, TheIndicatorAnimatesFiftyThreeFramesAndTheOtherShowsKeepOrLoseTheAutoHide) {
    auto screen = std::make_shared<QVViewController>();
    screen->showWaittingViewWithTitle("LOADING");
    EXPECT_EQ(screen->progressView()->labelText, "LOADING");
    // Static, so it gives the frames of the latest show, whichever screen made it.
    std::shared_ptr<UIImageView> frames = QVViewController::animationImageView();
    ASSERT_TRUE(frames);
    EXPECT_EQ(screen->progressView()->customView(), frames);
    EXPECT_EQ(frames->frame(), CGRectMake(0, 0, 80, 80));
    ASSERT_EQ(frames->animationImages().size(), 53u);
    EXPECT_EQ(frames->animationImages().front()->name(), "load_1");
    EXPECT_EQ(frames->animationImages().back()->name(), "load_53");
    EXPECT_EQ(frames->image()->name(), "load_1");
    EXPECT_EQ(frames->contentMode(), UIViewContentMode::ScaleAspectFit);
    // One round of the 53 frames takes three seconds, and a repeat count of 0 means that it goes
    // on without end.
    EXPECT_EQ(frames->animationDuration(), 3.0);
    EXPECT_EQ(frames->animationRepeatCount(), 0);
    EXPECT_TRUE(frames->isAnimating());

    screen->showWaittingViewWithOutAutoDismiss();
    EXPECT_NE(QVViewController::animationImageView(), frames);  // made anew on every show
    EXPECT_EQ(screen->progressTimer(), nullptr);
    // Three times the usual 20 s, so a timer left over from the titled show would have fired.
    world.clock().advance(60s);
    EXPECT_NE(screen->progressView(), nullptr);
}

TEST_F(QVViewControllerTest, AnEdgeSwipePopsTheScreenTheMomentItIsRecognised) {
    auto root = std::make_shared<QVViewController>();
    ScreenStack shown(root);
    auto screen = std::make_shared<QVViewController>();
    shown.stack->pushViewController(screen, true);
    UIScreenEdgePanGestureRecognizer* swipe = edgeSwipe(*screen);
    ASSERT_NE(swipe, nullptr);
    EXPECT_EQ(swipe->edges, UIRectEdgeLeft);

    // A touch that is not yet recognised must leave the stack alone.
    swipe->perform(UIGestureRecognizerState::Possible);
    EXPECT_EQ(shown.stack->topViewController(), screen.get());
    // The pop comes at the start of the swipe, without waiting for the finger to lift.
    swipe->perform(UIGestureRecognizerState::Began);
    EXPECT_EQ(shown.stack->topViewController(), root.get());
    EXPECT_EQ(screen->view()->backgroundColor(), UIColor::whiteColor());
}

TEST_F(QVViewControllerTest, EveryOtherRecogniserOfTheScreenWaitsForTheEdgeSwipeToFail) {
    auto screen = std::make_shared<QVViewController>();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // Added from outside the screen, so the rule has to cover recognizers that the screen did not
    // make.
    screen->view()->addGestureRecognizer(tap);
    UIScreenEdgePanGestureRecognizer* swipe = edgeSwipe(*screen);
    EXPECT_TRUE(tap->mustWaitForFailureOf(swipe));
    // The wait goes one way only: if each waited for the other to fail, neither could be
    // recognised.
    EXPECT_FALSE(swipe->mustWaitForFailureOf(tap.get()));
}

TEST_F(QVViewControllerTest, PagesAreTimedUnderTheScreensClassName) {
    auto root = std::make_shared<MomentsViewController>();
    ScreenStack shown(root);
    shown.stack->pushViewController(std::make_shared<QVViewController>(), false);
    using Record = UsageAnalytics::Record;
    // The covered page must end before the new one begins, so the two times never overlap.
    EXPECT_EQ(UsageAnalytics::sharedInstance().records(),
              (std::vector<Record>{{Record::Kind::PageBegin, "MomentsViewController", {}},
                                   {Record::Kind::PageEnd, "MomentsViewController", {}},
                                   {Record::Kind::PageBegin, "QVViewController", {}}}));
}

// A screen that watches a property and a broadcast, as screens built on the base do.
class WatchingScreen : public QVViewController {
public:
    void watch(Observable<int>& counter, const std::string& broadcast) {
        // Must come first: kvoController() has nothing to observe with until the controller is
        // made.
        base_setupKVO();
        kvoController()->observe<int>(counter, [this](const int& value) { seen.push_back(value); });
        // Broadcasts are noted as -1, a value the counter never takes here, so one list keeps the
        // order of both kinds.
        observeBroadcast(broadcast, [this](const Notification&) { seen.push_back(-1); });
    }
    std::vector<int> seen;
};

TEST_F(QVViewControllerTest, ObservationsEndWithCleanKVOAndBroadcastsWithReleaseRetain) {
    Observable<int> counter;
    auto screen = std::make_shared<WatchingScreen>();
    screen->watch(counter, "_TEST_MESSAGE_");
    KVOController* controller = screen->kvoController();
    screen->base_setupKVO();  // an existing controller stays, with its observations
    EXPECT_EQ(screen->kvoController(), controller);
    counter.set(1);
    NotificationCenter::defaultCenter().post("_TEST_MESSAGE_");

    // Ends the property observations alone; broadcasts go on until releaseRetain().
    screen->base_cleanKVO();
    EXPECT_EQ(screen->kvoController(), nullptr);
    counter.set(2);  // no longer heard
    NotificationCenter::defaultCenter().post("_TEST_MESSAGE_");  // still heard

    // Gives releaseRetain() an indicator and a running timer to take down.
    screen->showWaittingView();
    screen->releaseRetain();
    NotificationCenter::defaultCenter().post("_TEST_MESSAGE_");
    // The 1 is the first counter change and the two -1 are the first two broadcasts. The change to
    // 2 and the third broadcast came too late to be heard.
    EXPECT_EQ(screen->seen, (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(screen->progressView(), nullptr);
    EXPECT_EQ(screen->progressTimer(), nullptr);
}

TEST_F(QVViewControllerTest, ADestroyedScreensTimerNeverFiresIntoIt) {
    std::weak_ptr<QVViewController> weak;
    std::shared_ptr<UIView> hud;
    std::shared_ptr<UIView> screenView;
    {
        auto screen = std::make_shared<QVViewController>();
        screen->showWaittingView();
        // The indicator and the view are held past the screen's life so that they can be examined;
        // the screen itself is held weakly.
        hud = screen->progressView()->shared_from_this();
        screenView = screen->view()->shared_from_this();
        weak = screen;
    }
    world.loop().pump();
    // Fails if the pending timer owns the screen, which would keep it alive until the timeout.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(hud->superview(), nullptr);  // the screen took its indicator down as it went
    screenView->addSubview(hud);
    world.clock().advance(30s);  // a timer that outlived the screen would take it down again here
    world.loop().pump();
    EXPECT_EQ(hud->superview(), screenView.get());
}

}  // namespace
}  // namespace quelto
