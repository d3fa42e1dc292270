#include <gtest/gtest.h>

#include <string>

#include "support/TestWorld.h"
#include "ui/PullToRefreshView.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UIGestureRecognizerDelegate.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UILongPressGestureRecognizer.h"
#include "ui/UIScreenEdgePanGestureRecognizer.h"
#include "ui/UITableView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITouch.h"
#include "ui/UIScrollView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::WorldTest;

// Counts the actions a recogniser or a control sends, by state.
struct Counter {
    template <class R>
    std::shared_ptr<R> attach(UIView* view) {
        auto recognizer = std::make_shared<R>();
        recognizer->addTarget(this, [this](UIGestureRecognizer* sender) { states.push_back(sender->state()); });
        view->addGestureRecognizer(recognizer);
        return recognizer;
    }
    void listen(UIControl* control) {
        control->addTarget(this, [this](UIControl*) { ++presses; }, UIControlEventTouchUpInside);
    }
    std::vector<UIGestureRecognizerState> states;
    int presses = 0;
};

class TouchesTest : public WorldTest {
protected:
    // A window with a scrolled list holding a button, a hidden view, a view that takes no
    // touches, a transparent one, and a child sticking out of its parent.
    TouchesTest() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
        window->makeKeyAndVisible();
        list = add(window.get(), "list", CGRectMake(0, 100, 320, 300), std::make_shared<UIScrollView>());
        list->setContentSize(CGSizeMake(320, 1000));
        list->setContentOffset(CGPointMake(0, 50));
        button = add(list.get(), "button", CGRectMake(10, 60, 100, 40), std::make_shared<UIButton>());
        add(list.get(), "hidden", CGRectMake(200, 60, 100, 40))->setHidden(true);
        add(list.get(), "untouchable", CGRectMake(200, 110, 100, 40))->setUserInteractionEnabled(false);
        add(list.get(), "clear", CGRectMake(200, 160, 100, 40))->setAlpha(0.005);
        auto box = add(window.get(), "box", CGRectMake(0, 450, 100, 50));
        add(box.get(), "outside", CGRectMake(150, 0, 50, 50));
        add(box.get(), "inner", CGRectMake(10, 10, 20, 20));
    }

    template <class T = UIView>
    std::shared_ptr<T> add(UIView* parent, const std::string& name, CGRect frame,
                           std::shared_ptr<T> view = std::make_shared<T>()) {
        view->setFrame(frame);
        view->setName(name);
        parent->addSubview(view);
        return view;
    }

    std::string hitName(CGPoint point) const {
        const UIView* hit = window->hitTest(point);
        return hit ? hit->name() : "";
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> list;
    std::shared_ptr<UIButton> button;
};

TEST_F(TouchesTest, HitTestingFindsTheDeepestViewThatTakesTouches) {
    window->setName("window");
    struct Case {
        CGPoint point;
        const char* hit;
    };
    const Case cases[] = {
        {{20, 115}, "button"},       // the list is scrolled by 50: the button sits at 110 in the window
        {{20, 165}, "list"},         // where the button would be without the offset
        {{250, 120}, "list"},        // a hidden view is skipped
        {{250, 170}, "list"},        // so is one that takes no touches
        {{250, 220}, "list"},        // and one almost transparent
        {{15, 465}, "inner"},
        {{175, 470}, "window"},      // a child outside its parent's bounds is out of reach
        {{400, 10}, ""},             // outside the window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitName(c.point), c.hit) << c.point.x << "," << c.point.y;
    }
    list->setUserInteractionEnabled(false);
    EXPECT_EQ(hitName(CGPointMake(20, 115)), "window");
}

TEST_F(TouchesTest, PointsAndRectsConvertBetweenViewsThroughOffsets) {
    const UIView* inner = window->findViewByName("inner");
    EXPECT_EQ(button->convertPointToView(CGPointMake(5, 5), nullptr), CGPointMake(15, 115));
    EXPECT_EQ(button->convertPointToView(CGPointMake(5, 5), inner), CGPointMake(5, -345));
    EXPECT_EQ(inner->convertPointFromView(CGPointMake(15, 115), nullptr), CGPointMake(5, -345));
    EXPECT_EQ(list->convertRectFromView(CGRectMake(15, 115, 8, 9), window.get()), CGRectMake(15, 65, 8, 9));
    EXPECT_EQ(button->convertRectToView(CGRectMake(0, 0, 100, 40), list.get()), button->frame());
}

// Counts the touches it is asked about, and lets them all through.
struct CountingDelegate : UIGestureRecognizerDelegate {
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, UITouch*) override {
        ++touches;
        return true;
    }
    int touches = 0;
};

TEST_F(TouchesTest, ATapReachesTheButtonUnlessSomethingCoversItOrItIsDisabled) {
    Counter counter;
    counter.listen(button.get());
    TouchScreen& screen = TouchScreen::current();
    screen.tap(CGPointMake(20, 115));
    EXPECT_EQ(counter.presses, 1);

    // A label or a picture over the button takes no touches unless asked to.
    auto caption = add(window.get(), "caption", CGRectMake(0, 100, 200, 40), std::make_shared<UILabel>());
    auto picture = add(window.get(), "picture", CGRectMake(0, 100, 200, 40), std::make_shared<UIImageView>());
    screen.tap(CGPointMake(20, 115));
    EXPECT_EQ(counter.presses, 2);
    picture->removeFromSuperview();
    caption->setUserInteractionEnabled(true);
    screen.tap(CGPointMake(20, 115));
    EXPECT_EQ(counter.presses, 2) << "a label that takes touches covers the button";
    caption->removeFromSuperview();

    auto overlay = add(window.get(), "overlay", CGRectMake(0, 0, 320, 568));
    screen.tap(CGPointMake(20, 115));
    EXPECT_EQ(counter.presses, 2) << "the overlay swallows the tap";
    overlay->setHidden(true);
    screen.tap(CGPointMake(20, 115));
    EXPECT_EQ(counter.presses, 3);

    // A disabled button lets the tap go on to its parent's recogniser, whose delegate hears of
    // every touch, also of one the button keeps.
    Counter parent;
    CountingDelegate asked;
    parent.attach<UITapGestureRecognizer>(list.get())->setDelegate(&asked);
    screen.tap(CGPointMake(20, 115));
    EXPECT_EQ(counter.presses, 4) << "an enabled button takes a single tap over its parent's recogniser";
    EXPECT_TRUE(parent.states.empty());
    EXPECT_EQ(asked.touches, 1);
    button->setEnabled(false);
    screen.tap(CGPointMake(20, 115));
    EXPECT_EQ(counter.presses, 4);
    EXPECT_EQ(parent.states.size(), 1u);
}

TEST_F(TouchesTest, ASingleTapWaitsForTheDoubleTapWindowToPass) {
    Counter single;
    Counter twice;
    auto singleTap = single.attach<UITapGestureRecognizer>(list.get());
    auto doubleTap = twice.attach<UITapGestureRecognizer>(list.get());
    doubleTap->numberOfTapsRequired = 2;
    singleTap->requireGestureRecognizerToFail(doubleTap.get());
    TouchScreen& screen = TouchScreen::current();

    Counter twoFingers;
    twoFingers.attach<UITapGestureRecognizer>(list.get())->numberOfTouchesRequired = 2;

    screen.tap(CGPointMake(200, 300));
    world.clock().advance(300ms);
    EXPECT_TRUE(single.states.empty()) << "still inside the double-tap window";
    world.clock().advance(100ms);
    EXPECT_EQ(single.states, std::vector{UIGestureRecognizerStateRecognized});
    EXPECT_TRUE(twice.states.empty());

    screen.tap(CGPointMake(200, 300));
    world.clock().advance(200ms);
    screen.tap(CGPointMake(202, 301));
    world.clock().advance(1s);
    EXPECT_EQ(twice.states, std::vector{UIGestureRecognizerStateRecognized});
    EXPECT_EQ(single.states.size(), 1u) << "the double tap made the single one fail";
    EXPECT_EQ(singleTap->state(), UIGestureRecognizerState::Failed);

    // Taps further apart than the window are two single taps.
    screen.tap(CGPointMake(200, 300));
    world.clock().advance(500ms);
    screen.tap(CGPointMake(200, 300));
    world.clock().advance(500ms);
    EXPECT_EQ(single.states.size(), 3u);
    EXPECT_EQ(twice.states.size(), 1u);
    EXPECT_TRUE(twoFingers.states.empty()) << "one finger never makes a two-finger tap";
}

TEST_F(TouchesTest, ALongPressBeginsAfterItsDurationAndKeepsTheTapFromTheButton) {
    Counter press;
    Counter pressed;
    pressed.listen(button.get());
    auto recognizer = press.attach<UILongPressGestureRecognizer>(button.get());
    recognizer->minimumPressDuration = 0.8;
    TouchScreen& screen = TouchScreen::current();

    screen.touchDown(CGPointMake(20, 115));
    world.clock().advance(700ms);
    EXPECT_TRUE(press.states.empty());
    world.clock().advance(100ms);
    EXPECT_EQ(press.states, std::vector{UIGestureRecognizerState::Began});
    screen.touchUp();
    EXPECT_EQ(press.states.back(), UIGestureRecognizerState::Ended);
    EXPECT_EQ(pressed.presses, 0);

    // Lifted early it is a tap; moved away it is neither.
    screen.touchDown(CGPointMake(20, 115));
    world.clock().advance(500ms);
    screen.touchUp();
    world.clock().advance(1s);
    EXPECT_EQ(pressed.presses, 1);
    screen.touchDown(CGPointMake(20, 115));
    screen.touchMove(CGPointMake(60, 115));
    world.clock().advance(1s);
    screen.touchUp();
    EXPECT_EQ(press.states.size(), 2u);
    EXPECT_EQ(pressed.presses, 1);
}

// Refuses touches on buttons and lets two named recognisers work together.
class PickyDelegate : public UIGestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, UITouch* touch) override {
        return dynamic_cast<UIButton*>(touch->view) == nullptr;
    }
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*,
                                                                            UIGestureRecognizer*) override {
        return together;
    }
    bool together = false;
};

TEST_F(TouchesTest, PansWaitForTheEdgeSwipeAndAskTheirDelegates) {
    Counter edge;
    Counter pan;
    auto edgePan = edge.attach<UIScreenEdgePanGestureRecognizer>(window.get());
    edgePan->edges = UIRectEdgeLeft;
    auto listPan = pan.attach<UIPanGestureRecognizer>(list.get());
    listPan->requireGestureRecognizerToFail(edgePan.get());
    TouchScreen& screen = TouchScreen::current();

    screen.drag(CGPointMake(5, 250), CGPointMake(150, 250));
    EXPECT_EQ(edge.states, (std::vector{UIGestureRecognizerState::Began, UIGestureRecognizerState::Ended}));
    EXPECT_TRUE(pan.states.empty());

    screen.touchDown(CGPointMake(100, 250));
    screen.touchMove(CGPointMake(100, 200));
    screen.touchMove(CGPointMake(100, 150));
    screen.touchUp();
    EXPECT_EQ(edge.states.size(), 2u);
    EXPECT_EQ(pan.states, (std::vector{UIGestureRecognizerState::Began, UIGestureRecognizerState::Changed,
                                       UIGestureRecognizerState::Ended}));
    EXPECT_EQ(listPan->translationInView(nullptr), CGPointMake(0, -100));

    // A second pan recognises with the first only when a delegate allows it; a delegate that
    // refuses touches on buttons keeps the window's pan off the button.
    PickyDelegate picky;
    Counter windowPan;
    windowPan.attach<UIPanGestureRecognizer>(window.get())->setDelegate(&picky);
    screen.drag(CGPointMake(100, 250), CGPointMake(100, 150));
    EXPECT_EQ(pan.states.size(), 5u);
    EXPECT_TRUE(windowPan.states.empty());
    picky.together = true;
    screen.drag(CGPointMake(100, 250), CGPointMake(100, 150));
    EXPECT_EQ(pan.states.size(), 7u);
    EXPECT_EQ(windowPan.states.size(), 2u);
    screen.drag(CGPointMake(20, 115), CGPointMake(20, 15));
    EXPECT_EQ(pan.states.size(), 9u);
    EXPECT_EQ(windowPan.states.size(), 2u);
}

// Five rows of the default height; remembers the row selected.
// A view that may become first responder for a menu of its own, as a card offers copying.
class MenuView : public UIView {
public:
    using UIView::UIView;
    bool canBecomeFirstResponder() const override { return true; }
};

class FiveRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t) override { return 5; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, NSIndexPath) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->contentView()->addSubview(std::make_shared<MenuView>(CGRectMake(200, 0, 120, 44)));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) override { selected = indexPath; }
    std::optional<NSIndexPath> selected;
};

TEST_F(TouchesTest, ATapOnARowSelectsItUnlessARecogniserTakesTheTouch) {
    FiveRows rows;
    auto table = add(window.get(), "table", CGRectMake(0, 400, 320, 168), std::make_shared<UITableView>());
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData();
    window->layoutIfNeeded();
    TouchScreen& screen = TouchScreen::current();

    screen.tap(CGPointMake(100, 400 + 44 + 5));
    ASSERT_TRUE(rows.selected);
    EXPECT_EQ(rows.selected->row, 1u);
    // Only a text input takes the focus from a tap; a view with a menu lets the row have it.
    screen.tap(CGPointMake(250, 400 + 5));
    EXPECT_EQ(rows.selected->row, 0u);
    EXPECT_EQ(UIView::currentFirstResponder(), nullptr);
    screen.tap(CGPointMake(100, 400 + 44 + 5));

    Counter dismiss;
    auto recognizer = dismiss.attach<UITapGestureRecognizer>(window.get());
    screen.tap(CGPointMake(100, 400 + 88 + 5));
    EXPECT_EQ(rows.selected->row, 1u) << "the recogniser cancels the touches of the views under it";
    recognizer->setCancelsTouchesInView(false);
    screen.tap(CGPointMake(100, 400 + 88 + 5));
    EXPECT_EQ(rows.selected->row, 2u);
    EXPECT_EQ(dismiss.states.size(), 2u);
}

TEST_F(TouchesTest, ADragNobodyTakesScrollsTheList) {
    TouchScreen::current().drag(CGPointMake(100, 300), CGPointMake(100, 200));
    EXPECT_EQ(list->contentOffset(), CGPointMake(0, 150));
}

// A row of pictures in the list pages sideways; an upward drag that starts on it scrolls the list.
TEST_F(TouchesTest, ADragMovesTheNearestScrollViewThatCanMoveItsWay) {
    auto pictures = add(list.get(), "pictures", CGRectMake(0, 250, 320, 100), std::make_shared<UIScrollView>());
    pictures->setContentSize(CGSizeMake(960, 100));
    pictures->setPagingEnabled(true);
    TouchScreen& screen = TouchScreen::current();

    screen.drag(CGPointMake(100, 330), CGPointMake(100, 230));
    EXPECT_EQ(list->contentOffset(), CGPointMake(0, 150));
    EXPECT_EQ(pictures->contentOffset(), CGPointMake(0, 0));

    screen.drag(CGPointMake(250, 250), CGPointMake(50, 250));
    EXPECT_EQ(pictures->contentOffset(), CGPointMake(320, 0));
    EXPECT_EQ(list->contentOffset(), CGPointMake(0, 150));

    // Nothing around can move that way: the nearest follows the finger and springs back.
    pictures->setContentSize(CGSizeMake(320, 100));
    screen.drag(CGPointMake(250, 250), CGPointMake(50, 250));
    EXPECT_EQ(pictures->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(list->contentOffset(), CGPointMake(0, 150));
}

// A finger that pulls a list down past the refresh view's trigger distance below its top and
// lets go starts the refresh once; a shorter pull, or one that does not reach the top, does not.
// A short list whose drag starts on a sideways row of pictures is pulled too.
TEST_F(TouchesTest, PullingAListDownPastItsTopStartsItsRefresh) {
    int refreshes = 0;
    PullToRefreshView* pull = PullToRefreshView::attach(list.get(), [&refreshes] { ++refreshes; });
    TouchScreen& screen = TouchScreen::current();

    screen.drag(CGPointMake(160, 150), CGPointMake(160, 300));  // from offset 50: 100 past the top
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(pull->state(), PullToRefreshView::State::Loading);
    EXPECT_EQ(list->contentOffset(), CGPointMake(0, 0));
    pull->stopAnimating();

    screen.drag(CGPointMake(160, 150), CGPointMake(160, 190));  // 40 down, from the top
    screen.drag(CGPointMake(160, 300), CGPointMake(160, 150));
    screen.drag(CGPointMake(160, 150), CGPointMake(160, 250));  // from offset 150: 50 short of it
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(pull->state(), PullToRefreshView::State::Stopped);

    list->setContentSize(CGSizeMake(320, 200));
    list->setContentOffset(CGPointMake(0, 0));
    auto pictures = add(list.get(), "pictures", CGRectMake(0, 0, 320, 100), std::make_shared<UIScrollView>());
    pictures->setContentSize(CGSizeMake(960, 100));
    screen.drag(CGPointMake(160, 150), CGPointMake(160, 300));
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(pictures->contentOffset(), CGPointMake(0, 0));
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// A button held down follows the finger: it hears it go down at once, each crossing of its
// edge (70 points around it), and the lift inside or outside; nothing under it scrolls.
TEST_F(TouchesTest, AButtonThatFollowsTheFingerHearsItsWholeCourse) {
    std::vector<std::string> events;
    const auto log = [&events](const char* name) { return [&events, name](UIControl*) { events.push_back(name); }; };
    button->addTarget(this, log("down"), UIControlEventTouchDown);
    button->addTarget(this, log("exit"), UIControlEventTouchDragExit);
    button->addTarget(this, log("enter"), UIControlEventTouchDragEnter);
    button->addTarget(this, log("up inside"), UIControlEventTouchUpInside);
    button->addTarget(this, log("up outside"), UIControlEventTouchUpOutside);
    ASSERT_TRUE(button->tracksTouches());
    TouchScreen& screen = TouchScreen::current();
    const CGPoint offset = list->contentOffset();

    screen.touchDown(CGPointMake(20, 115));
    EXPECT_EQ(events, std::vector<std::string>{"down"});
    EXPECT_TRUE(button->isHighlighted());
    screen.touchMove(CGPointMake(20, 60));  // 50 above the button: still inside its reach
    EXPECT_EQ(events.size(), 1u);
    screen.touchMove(CGPointMake(20, 30));  // 80 above: out
    screen.touchMove(CGPointMake(20, 20));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "exit"}));
    EXPECT_FALSE(button->isHighlighted());
    screen.touchMove(CGPointMake(30, 120));
    EXPECT_EQ(events.back(), "enter");
    screen.touchMove(CGPointMake(30, 10));
    screen.touchUp();
    EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "enter", "exit", "up outside"}));
    EXPECT_EQ(list->contentOffset(), offset) << "the finger belonged to the button";

    events.clear();
    screen.tap(CGPointMake(20, 115));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up inside"}));
}

}  // namespace
}  // namespace quelto
