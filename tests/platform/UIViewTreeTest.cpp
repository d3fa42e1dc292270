#include <gtest/gtest.h>

#include "support/TestWorld.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"
#include "ui/UIViewAnimator.h"

namespace quelto {
namespace {

using testing::WorldTest;

class UIViewTreeTest : public WorldTest {};

TEST_F(UIViewTreeTest, SubviewsKeepTheirOrderAndMoveBetweenParents) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto a = std::make_shared<UIView>();
    auto b = std::make_shared<UIView>();
    auto c = std::make_shared<UIView>();
    root->addSubview(a);
    root->addSubview(c);
    root->insertSubviewBelowSubview(b, c.get());
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b, c}));

    root->bringSubviewToFront(a.get());
    EXPECT_EQ(root->subviews().back(), a);

    auto other = std::make_shared<UIView>();
    other->addSubview(b);
    EXPECT_EQ(b->superview(), other.get());
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{c, a}));

    // A view never becomes its own ancestor.
    b->addSubview(other);
    EXPECT_TRUE(b->subviews().empty());
}

TEST_F(UIViewTreeTest, FindsViewsByNameTagAndType) {
    auto root = std::make_shared<UIView>();
    auto label = std::make_shared<UILabel>();
    label->setName("title");
    auto button = std::make_shared<UIButton>();
    button->setTag(7);
    auto box = std::make_shared<UIView>();
    root->addSubview(box);
    box->addSubview(label);
    root->addSubview(button);

    EXPECT_EQ(root->findViewByName("title"), label.get());
    EXPECT_EQ(root->viewWithTag(7), button.get());
    EXPECT_EQ(root->findViewOfType<UIButton>(), button.get());
    // The button's own title label is found too, after the named one.
    EXPECT_EQ(root->findViewsOfType<UILabel>().size(), 2u);
    EXPECT_EQ(root->findViewByName("missing"), nullptr);
}

TEST_F(UIViewTreeTest, AViewThatRemovesItselfLivesUntilTheLoopTurns) {
    auto root = std::make_shared<UIView>();
    std::weak_ptr<UIView> child;
    {
        auto view = std::make_shared<UIView>();
        child = view;
        root->addSubview(view);
    }
    child.lock()->removeFromSuperview();
    EXPECT_FALSE(child.expired());
    EXPECT_TRUE(root->subviews().empty());
    world.loop().pump();
    EXPECT_TRUE(child.expired());
}

TEST_F(UIViewTreeTest, AnimationCompletionRunsAtOnceOrOnTheClock) {
    auto view = std::make_shared<UIView>();
    bool finished = false;
    UIView::animateWithDuration(0.3, [&] { view->setAlpha(0); }, [&](bool) { finished = true; });
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_TRUE(finished);

    UIViewAnimator::current().setCompletionTiming(UIViewAnimator::CompletionTiming::OnClock);
    finished = false;
    UIView::animateWithDuration(0.3, [&] { view->setAlpha(1); }, [&](bool) { finished = true; });
    EXPECT_EQ(view->alpha(), 1);
    world.clock().advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(finished);
    world.clock().advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished);
}

TEST_F(UIViewTreeTest, TransitionFromViewPutsTheNewViewInTheOldPlace) {
    auto root = std::make_shared<UIView>();
    auto first = std::make_shared<UIView>();
    auto last = std::make_shared<UIView>();
    auto replacement = std::make_shared<UIView>();
    root->addSubview(first);
    root->addSubview(last);
    bool done = false;
    UIView::transitionFromView(first.get(), replacement, 0.3, UIViewAnimationOptionTransitionFlipFromTop,
                               [&](bool) { done = true; });
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{replacement, last}));
    auto transition = std::dynamic_pointer_cast<CATransition>(replacement->layer().animationForKey("transition"));
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type, "flip");
    EXPECT_DOUBLE_EQ(transition->duration, 0.3);
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace quelto
