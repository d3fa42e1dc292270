/*
 * Exercises a navigation stack and modal presentation in a real window. Screens append their
 * appearance calls to one journal owned by the fixture, and the tests compare its whole content
 * with the expected order, usually clearing it first so that only the step under test is recorded.
 * Other checks look at which views are attached to the window and which screens the stack still
 * holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestWorld.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::WorldTest;

// A screen that writes every appearance call into a shared journal.
class JournalScreen : public UIViewController {
public:
    // The journal is kept by reference, so it must outlive the screen.
    JournalScreen(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

    void viewDidLoad() override { note("viewDidLoad"); }
    // The animated flag is ignored here and in the overrides below, so animated and plain
    // transitions leave the same entries.
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }

    // Needs the screen to be in a stack, since the navigation controller is used unchecked. The
    // stack gives the screen up while this method is still running on it.
    void popMyself() { navigationController()->popViewControllerAnimated(true); }

private:
    // Entries join the name and the call, so screen "A" loading its view gives "A.viewDidLoad".
    void note(const char* call) { journal_.push_back(name_ + "." + call); }
    std::string name_;
    std::vector<std::string>& journal_;
};

class NavigationTest : public WorldTest {
protected:
    std::shared_ptr<JournalScreen> screen(const std::string& name) { return std::make_shared<JournalScreen>(name, journal); }

    // A window showing a stack with `root`.
    std::shared_ptr<UINavigationController> showStack(std::shared_ptr<UIViewController> root) {
        // The window is kept in the fixture because only the stack is returned; a local window
        // would be released as this function ends.
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        auto stack = std::make_shared<UINavigationController>(std::move(root));
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        return stack;
    }

    // Declared before the window so that it is destroyed after it: screens the window still keeps
    // alive then refer to a journal that exists.
    std::vector<std::string> journal;
    std::shared_ptr<UIWindow> window;
};

TEST_F(NavigationTest, PushAndPopRunTheAppearanceCallsInThePlatformsOrder) {
    auto a = screen("A");
    auto stack = showStack(a);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.viewDidLoad", "A.viewWillAppear", "A.viewDidAppear"}));

    journal.clear();
    auto b = screen("B");
    stack->pushViewController(b, true);
    // The incoming view loads before the outgoing screen hears anything. Both "will" calls come
    // next, then both "did" calls, the outgoing screen first in each pair.
    EXPECT_EQ(journal, (std::vector<std::string>{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                                 "A.viewDidDisappear", "B.viewDidAppear"}));
    EXPECT_EQ(stack->topViewController(), b.get());
    EXPECT_EQ(b->navigationController(), stack.get());
    EXPECT_TRUE(b->view()->isShownInWindow());
    EXPECT_EQ(a->view()->superview(), nullptr);

    journal.clear();
    std::weak_ptr<UIViewController> weakB = b;
    auto* raw = b.get();
    // Giving up the test's own reference leaves the stack to keep the screen alive, so the pop
    // below removes that owner while the screen's method runs.
    b.reset();
    raw->popMyself();  // the screen pops itself from its own method
    EXPECT_EQ(journal, (std::vector<std::string>{"B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear",
                                                 "A.viewDidAppear"}));
    // The popped screen has to survive until its own method has returned. It is still alive here
    // and is released only once the loop has been pumped.
    EXPECT_FALSE(weakB.expired());
    world.loop().pump();
    EXPECT_TRUE(weakB.expired());
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

// A root that pushes a screen over itself as its view loads, as the main screen pushes the
// login screen.
class PushingRoot : public UIViewController {
public:
    explicit PushingRoot(std::shared_ptr<UIViewController> next) : next_(std::move(next)) {}
    // Works only if the root already belongs to its stack when its view loads; otherwise there
    // would be no navigation controller to push on.
    void viewDidLoad() override { navigationController()->pushViewController(next_, false); }

private:
    std::shared_ptr<UIViewController> next_;
};

TEST_F(NavigationTest, AScreenPushedWhileTheRootLoadsIsTheOneOnShow) {
    auto pushed = screen("B");
    // Showing the stack loads the root's view, so the push arrives while the stack is still in the
    // middle of putting its root on show.
    auto stack = showStack(std::make_shared<PushingRoot>(pushed));
    ASSERT_EQ(stack->topViewController(), pushed.get());
    EXPECT_TRUE(pushed->view()->isDescendantOfView(window.get()));
    // The root stays in the stack below the pushed screen, but its view must not end up in the
    // window as well.
    EXPECT_FALSE(stack->viewControllers().front()->view()->isDescendantOfView(window.get()));
}

TEST_F(NavigationTest, PopToRootReturnsThePoppedScreensAndOnlyTheTopsHearCalls) {
    auto stack = showStack(screen("A"));
    stack->pushViewController(screen("B"), false);
    stack->pushViewController(screen("C"), false);
    journal.clear();
    // With A, B and C stacked, two screens are popped. B was already covered, so it hears nothing:
    // the calls go to C, which leaves, and A, which appears.
    const auto popped = stack->popToRootViewControllerAnimated(true);
    ASSERT_EQ(popped.size(), 2u);
    EXPECT_EQ(journal, (std::vector<std::string>{"C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear",
                                                 "A.viewDidAppear"}));
    EXPECT_EQ(stack->popViewControllerAnimated(true), nullptr);  // the root stays
}

TEST_F(NavigationTest, AStackNotOnShowCallsNothingUntilItAppears) {
    auto stack = std::make_shared<UINavigationController>(screen("A"));
    stack->pushViewController(screen("B"), false);
    // Neither building the stack nor pushing on it loads a view.
    EXPECT_TRUE(journal.empty());
    window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    // A is missing from the journal: being covered from the start, it is not even loaded when the
    // stack appears.
    EXPECT_EQ(journal, (std::vector<std::string>{"B.viewDidLoad", "B.viewWillAppear", "B.viewDidAppear"}));
    EXPECT_EQ(UIWindow::keyWindow(), window.get());
}

TEST_F(NavigationTest, PresentingCoversTheStackAndDismissingRunsTheCompletion) {
    auto stack = showStack(screen("A"));
    journal.clear();
    auto modal = screen("M");
    // The call is made on the screen inside the stack, yet the stack becomes the presenter, as the
    // checks on both ends of the relation show.
    stack->topViewController()->presentViewController(modal, true);
    // This order differs from a push: A hears that it will disappear before M loads, and that it
    // did disappear only after M has appeared.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.viewWillDisappear", "M.viewDidLoad", "M.viewWillAppear",
                                                 "M.viewDidAppear", "A.viewDidDisappear"}));
    EXPECT_EQ(stack->presentedViewController(), modal.get());
    EXPECT_EQ(stack->visibleViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), stack.get());
    EXPECT_EQ(modal->view()->window(), window.get());
    EXPECT_EQ(stack->view()->window(), nullptr);  // the covered stack is out of the window
    EXPECT_EQ(stack->topViewController()->view()->window(), nullptr);

    journal.clear();
    bool completed = false;
    // M presents nothing itself, so the dismissal removes M. The flag is checked without pumping
    // the loop, so the completion must have run before the call returned, even though the
    // dismissal is animated.
    modal->dismissViewControllerAnimated(true, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(journal, (std::vector<std::string>{"M.viewWillDisappear", "A.viewWillAppear", "M.viewDidDisappear",
                                                 "A.viewDidAppear"}));
    EXPECT_EQ(stack->presentedViewController(), nullptr);
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>>{stack->viewHolder()}));
}

TEST_F(NavigationTest, PresentationsInAChainEachCoverTheOneBelowUntilDismissed) {
    auto stack = showStack(screen("A"));
    auto first = screen("M");
    auto second = screen("N");
    stack->presentViewController(first, false);
    first->presentViewController(second, false);
    // Each full presentation takes the view below it out of the window, so of the three only the
    // topmost is left.
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>>{second->viewHolder()}));

    // While the first modal presents another, dismissing on it closes the one above and leaves the
    // first on show. Closing the first then takes a call on its presenter, the stack.
    first->dismissViewControllerAnimated(false);  // dismisses what it presents
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>>{first->viewHolder()}));
    EXPECT_TRUE(first->isAppearing());
    stack->dismissViewControllerAnimated(false);
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>>{stack->viewHolder()}));
    EXPECT_TRUE(stack->topViewController()->view()->isShownInWindow());
}

TEST_F(NavigationTest, AnOverContextPresentationLeavesThePresenterOnShow) {
    auto stack = showStack(screen("A"));
    journal.clear();
    auto overlay = screen("O");
    // The style is set before presenting, so that it is in place when the presentation decides
    // whether the presenter leaves the window.
    overlay->modalPresentationStyle = UIModalPresentationStyle::OverCurrentContext;
    stack->presentViewController(overlay, false);
    // No entry of A appears: its stack stays in the window under the overlay, so A is not told
    // that it disappears.
    EXPECT_EQ(journal, (std::vector<std::string>{"O.viewDidLoad", "O.viewWillAppear", "O.viewDidAppear"}));
    EXPECT_EQ(stack->view()->window(), window.get());
}

}  // namespace
}  // namespace quelto
