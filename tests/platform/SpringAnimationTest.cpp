// Springs: the frame is set when the spring starts, after its delay; the completion comes
// once it settled, or unfinished when another spring takes its place.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "support/TestWorld.h"
#include "ui/SpringAnimation.h"
#include "ui/UIView.h"
#include "ui/UIViewAnimator.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

class SpringAnimationTest : public testing::WorldTest {
protected:
    SpringAnimationTest() {
        UIViewAnimator::current().setCompletionTiming(UIViewAnimator::CompletionTiming::OnClock);
    }

    std::shared_ptr<SpringAnimation> springTo(CGRect target, double delay) {
        auto spring = std::make_shared<SpringAnimation>();
        spring->toValue = target;
        spring->beginDelay = delay;
        spring->completionBlock = [this](bool finished) { endings.push_back(finished); };
        return spring;
    }

    void advance(std::chrono::milliseconds by) {
        world.clock().advance(by);
        world.loop().pump();
    }

    std::shared_ptr<UIView> view = std::make_shared<UIView>(CGRectMake(300, 0, 50, 50));
    std::vector<bool> endings;
};

TEST_F(SpringAnimationTest, ADelayedSpringMovesWhenItStartsAndCompletesOnceSettled) {
    SpringAnimation::addToView(*view, springTo(CGRectMake(10, 0, 50, 50), 0.1));
    EXPECT_EQ(view->frame().origin.x, 300);
    advance(100ms);
    EXPECT_EQ(view->frame().origin.x, 10);
    EXPECT_TRUE(endings.empty());
    EXPECT_NE(view->layer().animationForKey(SpringAnimation::kKey), nullptr);
    advance(std::chrono::milliseconds(
        static_cast<int>(SpringAnimation::settleSeconds(4, 12) * 1000) + 1));
    EXPECT_EQ(endings, std::vector<bool>{true});
    EXPECT_EQ(view->layer().animationForKey(SpringAnimation::kKey), nullptr);
}

TEST_F(SpringAnimationTest, ANewSpringEndsTheRunningOneUnfinishedAndAGoneViewIsLeftAlone) {
    SpringAnimation::addToView(*view, springTo(CGRectMake(10, 0, 50, 50), 0.5));
    SpringAnimation::addToView(*view, springTo(CGRectMake(20, 0, 50, 50), 0));
    EXPECT_EQ(endings, std::vector<bool>{false});
    advance(2s);
    EXPECT_EQ(view->frame().origin.x, 20) << "the replaced spring never starts";
    EXPECT_EQ(endings, (std::vector<bool>{false, true}));

    SpringAnimation::addToView(*view, springTo(CGRectMake(30, 0, 50, 50), 0.1));
    view.reset();
    advance(2s);
    EXPECT_EQ(endings.size(), 2u);
}

}  // namespace
}  // namespace quelto
