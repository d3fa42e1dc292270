/*
 * Checks how a view tree orders, finds, releases, animates and lays out its views. The tests build
 * small trees by hand, change them, and read back the result. Work that is put off runs only when
 * a test drives it: pumping the world's loop ends a turn, which lays out marked views and drops
 * removed ones, while advancing its clock fires timed completions. So an expectation placed before
 * the pump or the advance shows that the work is still waiting, and one placed after shows that it
 * ran.
 */
#include <gtest/gtest.h>

#include "support/TestWorld.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"
#include "ui/UIViewAnimator.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::WorldTest;

class UIViewTreeTest : public WorldTest {};

// Records the order in which views are laid out.
class LoggedView : public UIView {
public:
    LoggedView(std::string label, std::vector<std::string>& log) : label_(std::move(label)), log_(log) {}
    // Adds one entry per call, so the log's size counts layout passes while its contents give
    // their order.
    void layoutSubviews() override { log_.push_back(label_); }

private:
    std::string label_;
    // Shared by reference, so that parent and child write into one sequence. The vector must
    // outlive the views, which is why the tests declare it before them.
    std::vector<std::string>& log_;
};

TEST_F(UIViewTreeTest, SubviewsKeepTheirOrderAndMoveBetweenParents) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto a = std::make_shared<UIView>();
    auto b = std::make_shared<UIView>();
    auto c = std::make_shared<UIView>();
    root->addSubview(a);
    root->addSubview(c);
    root->insertSubviewBelowSubview(b, c.get());
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b, c}));

    // The front is the end of the vector: {a, b, c} becomes {b, c, a}, so taking b out below
    // leaves {c, a}.
    root->bringSubviewToFront(a.get());
    EXPECT_EQ(root->subviews().back(), a);

    auto other = std::make_shared<UIView>();
    // No removal from root comes first; adding b to a second parent takes it out of the first one.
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
    // One level below the root, so the search by name has to go deeper than the direct children.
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
    // Watches the view without keeping it alive; once the block below ends, the test holds no
    // owning pointer of its own.
    std::weak_ptr<UIView> child;
    {
        auto view = std::make_shared<UIView>();
        child = view;
        root->addSubview(view);
    }
    // The pointer from lock() is gone when this statement ends, so the view found alive on the
    // next line is held elsewhere until the loop is pumped.
    child.lock()->removeFromSuperview();
    EXPECT_FALSE(child.expired());
    EXPECT_TRUE(root->subviews().empty());
    world.loop().pump();
    EXPECT_TRUE(child.expired());
}

TEST_F(UIViewTreeTest, AnimationCompletionRunsAtOnceOrOnTheClock) {
    auto view = std::make_shared<UIView>();
    bool finished = false;
    // With the timing the test starts with, the completion has run before this call returns; the
    // clock is never moved.
    UIView::animateWithDuration(0.3, [&] { view->setAlpha(0); }, [&](bool) { finished = true; });
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_TRUE(finished);

    UIViewAnimator::current().setCompletionTiming(UIViewAnimator::CompletionTiming::OnClock);
    finished = false;
    UIView::animateWithDuration(0.3, [&] { view->setAlpha(1); }, [&](bool) { finished = true; });
    EXPECT_EQ(view->alpha(), 1);
    // 299 ms and then 1 ms add up to the 0.3 s duration, which pins the completion to that exact
    // moment. The alpha itself has its new value at once.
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
    // The replacement takes index 0 from the first view, ahead of last, instead of being appended.
    UIView::transitionFromView(first.get(), replacement, 0.3, UIViewAnimationOptionTransitionFlipFromTop,
                               [&](bool) { done = true; });
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{replacement, last}));
    auto transition = std::dynamic_pointer_cast<CATransition>(replacement->layer().animationForKey("transition"));
    // The cast gives null for a missing animation or one of another type, so the test must stop
    // here before reading its fields.
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type, "flip");
    EXPECT_DOUBLE_EQ(transition->duration, 0.3);
    EXPECT_TRUE(done);
}

TEST_F(UIViewTreeTest, MarkedViewsInAWindowAreLaidOutOnceAtTheEndOfTheTurnParentsFirst) {
    std::vector<std::string> log;
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto parent = std::make_shared<LoggedView>("parent", log);
    auto child = std::make_shared<LoggedView>("child", log);
    parent->addSubview(child);
    window->addSubview(parent);
    // Uses up the layout that new views are due, so that the log after the clear shows only what
    // the marks below cause.
    world.loop().pump();
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));  // a new view is laid out once

    log.clear();
    // The child is marked first and twice, yet the parent is logged first and the child once: the
    // order comes from the tree, and repeated marks count as one.
    child->setNeedsLayout();
    parent->setNeedsLayout();
    child->setNeedsLayout();
    EXPECT_TRUE(log.empty());
    world.loop().pump();
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
    world.loop().pump();
    EXPECT_EQ(log.size(), 2u);  // nothing marked, nothing laid out

    log.clear();
    child->setFrame(CGRectMake(10, 10, 50, 50));  // a new size marks the view
    // The frame above has its centre at (35, 35), so this shifts it by 5 each way and leaves it 50
    // by 50. The parent, whose size is unchanged, is not logged.
    child->setCenter(CGPointMake(40, 40));        // a move alone does not
    world.loop().pump();
    EXPECT_EQ(log, (std::vector<std::string>{"child"}));
}

TEST_F(UIViewTreeTest, AViewOutsideAWindowIsLaidOutWhenItJoinsOneOrWhenAsked) {
    std::vector<std::string> log;
    auto loose = std::make_shared<LoggedView>("loose", log);
    loose->setNeedsLayout();
    world.loop().pump();
    EXPECT_TRUE(log.empty());
    // Works without a window or the loop, and clears the mark, so the second call adds nothing.
    loose->layoutIfNeeded();
    EXPECT_EQ(log, (std::vector<std::string>{"loose"}));
    loose->layoutIfNeeded();
    EXPECT_EQ(log.size(), 1u);

    log.clear();
    loose->setNeedsLayout();
    auto holder = std::make_shared<UIView>();
    holder->addSubview(loose);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    // The view joins the window through its holder, not directly, and is still laid out just once.
    window->addSubview(holder);
    world.loop().pump();
    EXPECT_EQ(log, (std::vector<std::string>{"loose"}));
}

TEST_F(UIViewTreeTest, AButtonInAWindowLaysOutAgainWhenItsTitleChanges) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 200, 44));
    button->setTitle("Go", UIControlStateNormal);
    window->addSubview(button);
    world.loop().pump();
    // The label gets its frame during layout, so it is read only after a pump; this copy stays as
    // it was when the title changes.
    const CGRect shortTitle = button->titleLabel()->frame();

    button->setTitle("Go somewhere else", UIControlStateNormal);
    world.loop().pump();
    EXPECT_GT(button->titleLabel()->frame().size.width, shortTitle.size.width);

    const CGRect longTitle = button->titleLabel()->frame();
    button->setAttributedTitle(NSAttributedString("Go"), UIControlStateNormal);
    world.loop().pump();
    // Compares the whole frame, so the same text set as an attributed title must give the same
    // position as well as the same size.
    EXPECT_EQ(button->titleLabel()->frame(), shortTitle);
    EXPECT_NE(longTitle, shortTitle);
}

}  // namespace
}  // namespace quelto
