/*
 * Turns one finger's down, move and up into touch callbacks, gestures, control tracking, taps and
 * scrolling. touchDown finds the view and its candidate recognisers, touchMove may start a drag,
 * and touchUp ends the drag or counts a tap. Tap recognisers that need more taps sit in possible_,
 * those held back by them in waiting_, and those that succeeded in recognized_. A tap series lasts
 * until settleTaps fails what is still possible, retries what waited and delivers the tap. Moves
 * and ups count only after a down that found a view.
 */
#include "ui/TouchScreen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "foundation/AppContext.h"
#include "ui/UIControl.h"
#include "ui/UIMenuController.h"
#include "ui/UIGestureRecognizerDelegate.h"
#include "ui/UILongPressGestureRecognizer.h"
#include "ui/UIScreenEdgePanGestureRecognizer.h"
#include "ui/UIScrollView.h"
#include "ui/UISwipeGestureRecognizer.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UITouch.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

Duration seconds(double value) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

double distance(CGPoint a, CGPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Recognisers in these two states own the finger: touchMove and touchUp feed them, and no drag
// starts meanwhile.
bool isOngoing(const UIGestureRecognizer& recognizer) {
    return recognizer.state() == UIGestureRecognizerState::Began ||
           recognizer.state() == UIGestureRecognizerState::Changed;
}

// As on the platform, a control takes a single tap over the tap recognisers of its ancestors.
bool isSingleTap(const UIGestureRecognizer& recognizer) {
    const auto* tap = dynamic_cast<const UITapGestureRecognizer*>(&recognizer);
    return tap && tap->numberOfTapsRequired == 1;
}

// The screen has one finger: recognisers of more are never candidates.
bool takesOneFinger(const UIGestureRecognizer& recognizer) {
    if (const auto* tap = dynamic_cast<const UITapGestureRecognizer*>(&recognizer)) {
        return tap->numberOfTouchesRequired <= 1;
    }
    const auto* swipe = dynamic_cast<const UISwipeGestureRecognizer*>(&recognizer);
    // Only taps and swipes are checked for a finger count; other kinds pass.
    return !swipe || swipe->numberOfTouchesRequired <= 1;
}

// `edges` is a mask, and one matching edge is enough. For an edge 20 wide on a screen 320 wide, x
// = 19 is at the left edge and x = 300 at the right.
bool startsAtEdge(const UIScreenEdgePanGestureRecognizer& pan, CGPoint start, CGSize screen) {
    const double edge = TouchScreen::kEdgeWidth;
    return ((pan.edges & UIRectEdgeLeft) && start.x < edge) ||
           ((pan.edges & UIRectEdgeRight) && start.x >= screen.width - edge) ||
           ((pan.edges & UIRectEdgeTop) && start.y < edge) ||
           ((pan.edges & UIRectEdgeBottom) && start.y >= screen.height - edge);
}

// The larger component wins and a tie goes sideways: (3, -8) is up, (-5, 5) is left. A zero move
// also comes out as left.
UISwipeGestureRecognizerDirection directionOf(CGPoint move) {
    if (std::abs(move.x) >= std::abs(move.y)) {
        return move.x > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft;
    }
    return move.y > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp;
}

template <class T>
T* ancestorOfType(UIView* view) {
    for (; view; view = view->superview()) {
        if (auto* typed = dynamic_cast<T*>(view)) {
            return typed;
        }
    }
    return nullptr;
}

// Whether `scroll` has room to move along the main direction of `move`.
bool movesAlong(const UIScrollView& scroll, CGPoint move) {
    const CGSize content = scroll.contentSize();
    const CGSize box = scroll.bounds().size;
    const bool sideways = (directionOf(move) & (UISwipeGestureRecognizerDirectionLeft |
                                                UISwipeGestureRecognizerDirectionRight)) != 0;
    return sideways ? content.width > box.width : content.height > box.height;
}

// Whether `scroll` has room only across `move`: a row of pictures that pages sideways, for a
// drag up or down.
bool movesOnlyAcross(const UIScrollView& scroll, CGPoint move) {
    // Swapping the components turns the drag by a quarter: (2, 30), a drag down, becomes (30, 2),
    // a drag to the right.
    const CGPoint across = CGPointMake(move.y, move.x);
    return !movesAlong(scroll, move) && movesAlong(scroll, across);
}

// The scroll view a drag moves: the nearest one around the touch that can move along the drag,
// so a row of pictures that pages sideways lets the list around it scroll up and down; else the
// nearest one that does not move only across the drag (a short list pulled down to refresh),
// which follows the finger and springs back.
UIScrollView* scrollViewMovedBy(UIView* hit, CGPoint move) {
    UIScrollView* nearest = nullptr;
    UIScrollView* nearestAlong = nullptr;
    for (UIScrollView* scroll = ancestorOfType<UIScrollView>(hit); scroll;
         scroll = ancestorOfType<UIScrollView>(scroll->superview())) {
        if (!scroll->isScrollEnabled()) {
            continue;
        }
        if (movesAlong(*scroll, move)) {
            return scroll;
        }
        nearest = nearest ? nearest : scroll;
        // Keeps the first view that is not limited to the other direction. For a drag down on a
        // sideways row inside a short list, the row has room only across and is passed over, so
        // the list is chosen; `nearest` still holds the row in case nothing better encloses it.
        nearestAlong = nearestAlong || movesOnlyAcross(*scroll, move) ? nearestAlong : scroll;
    }
    return nearestAlong ? nearestAlong : nearest;
}

struct Row {
    UITableView* table = nullptr;
    NSIndexPath indexPath;
};

// The table row shown by the cell that `view` lies in, if any.
std::optional<Row> rowOf(UIView* view) {
    UITableViewCell* cell = ancestorOfType<UITableViewCell>(view);
    // The search starts above the cell, so the table found is one that encloses it.
    UITableView* table = cell ? ancestorOfType<UITableView>(cell->superview()) : nullptr;
    const auto indexPath = table ? table->indexPathForCell(cell) : std::nullopt;
    return indexPath ? std::optional(Row{table, *indexPath}) : std::nullopt;
}

// A tap on the index strip of a table under the finger picks the title it lands on.
bool tapIndexTitle(UIView* hit, CGPoint point) {
    for (UITableView* table = ancestorOfType<UITableView>(hit); table;
         table = ancestorOfType<UITableView>(table->superview())) {
        const CGPoint local = table->convertPointFromView(point, nullptr);
        // The strip stays put while the rows scroll, so the scroll offset is taken out: in a table
        // scrolled by 500, a finger 40 below its top has local y 540 and shown y 40.
        const CGPoint shown = CGPointMake(local.x - table->bounds().origin.x, local.y - table->bounds().origin.y);
        const std::vector<CGRect> frames = table->sectionIndexTitleFrames();
        for (std::size_t index = 0; index < frames.size(); ++index) {
            if (CGRectContainsPoint(frames[index], shown)) {
                // The table's answer is final, even when false; the tap then goes on to the view
                // under the finger.
                return table->tapSectionIndexTitleAtIndex(index);
            }
        }
    }
    return false;
}

}  // namespace

TouchScreen& TouchScreen::current() { return AppContext::current().shared<TouchScreen>(); }

void TouchScreen::tap(CGPoint point) {
    touchDown(point);
    touchUp();
}

// A move no longer than kMoveThreshold does not become a drag; unless a control tracks the finger,
// it ends as a tap at `to`.
void TouchScreen::drag(CGPoint from, CGPoint to) {
    touchDown(from);
    touchMove(to);
    touchUp();
}

void TouchScreen::touchDown(CGPoint point) {
    // The next tap joins the series only while the timer still runs and the finger lands near the
    // last tap. The distance allowed is wider than for a drag, as a finger rarely lands twice on
    // one spot.
    const bool continuesSeries = tapCount_ > 0 && tapSeriesTimer_ && tapSeriesTimer_->isValid() &&
                                 distance(point, lastTap_) <= 4 * kMoveThreshold;
    // Stopped at once, or the series could be settled while this touch is still down.
    tapSeriesTimer_.reset();
    if (tapCount_ > 0 && !continuesSeries) {
        // Must run before hit_ and location_ are overwritten, since deliverTap reads the earlier
        // tap from them.
        settleTaps();
    }
    if (touchesMenu(point)) {
        down_ = false;
        return;
    }
    UIWindow* window = UIWindow::keyWindow();
    UIView* hit = window ? window->hitTest(point) : nullptr;
    down_ = hit != nullptr;
    if (!hit) {
        return;
    }
    hit_ = hit->weak_from_this();
    dragging_ = false;
    start_ = location_ = point;
    // A tracking control takes the whole touch: no recogniser is gathered and no touch callback is
    // sent.
    if (UIControl* control = trackingControlAt(hit)) {
        tracking_ = true;
        tracked_ = control->weak_from_this();
        control->beginTracking();
        return;
    }
    touched_ = hit_;
    hit->touchesBegan(UITouch{hit, point, tapCount_ + 1});
    // tapCount_ rises only in touchUp, so the touch in progress counts as one more.
    candidates_ = candidatesAt(*hit, point, tapCount_ + 1);
    for (const auto& recognizer : candidates_) {
        if (const auto* press = dynamic_cast<const UILongPressGestureRecognizer*>(recognizer.get())) {
            // Each press gets its own timer; clearing pressTimers_ when the finger lifts or a drag
            // starts calls them off.
            pressTimers_.push_back(Timer::scheduled(seconds(press->minimumPressDuration), false,
                                                    [this, recognizer] { longPressDue(recognizer); }));
        }
    }
}

void TouchScreen::touchMove(CGPoint point) {
    if (!down_) {
        return;
    }
    location_ = point;
    if (tracking_) {
        const std::shared_ptr<UIView> held = tracked_.lock();
        if (auto* control = dynamic_cast<UIControl*>(held.get())) {
            control->continueTracking(point);
        }
        return;
    }
    bool owned = false;
    for (const auto& recognizer : recognized_) {
        if (isOngoing(*recognizer)) {
            owned = true;
            moveOngoing(*recognizer, UIGestureRecognizerState::Changed);
        }
    }
    // The distance is measured from the first point rather than the last, so a slow drag of many
    // small moves still passes the threshold. dragging_ then keeps beginDrag from running twice in
    // one touch.
    if (!owned && !dragging_ && distance(start_, point) > kMoveThreshold) {
        dragging_ = true;
        pressTimers_.clear();
        beginDrag();
    }
}

void TouchScreen::touchUp() {
    if (!down_) {
        return;
    }
    down_ = false;
    pressTimers_.clear();
    if (tracking_) {
        const std::shared_ptr<UIView> held = std::exchange(tracked_, {}).lock();
        tracking_ = false;
        if (auto* control = dynamic_cast<UIControl*>(held.get())) {
            control->endTracking(location_);
        }
        return;
    }
    bool owned = false;
    for (const auto& recognizer : recognized_) {
        if (isOngoing(*recognizer)) {
            owned = true;
            moveOngoing(*recognizer, UIGestureRecognizerState::Ended);
        }
    }
    // A drag or an ongoing gesture is not a tap, so the series count goes back to zero. Scrolling
    // and row swipes happen only when no recogniser took the drag.
    if (owned || dragging_) {
        endTouches();
        if (!owned && recognized_.empty()) {
            endDrag();
        }
        recognized_.clear();
        candidates_.clear();
        tapCount_ = 0;
        return;
    }
    ++tapCount_;
    lastTap_ = location_;
    Recognizers ready;
    // Sorts the tap recognisers by the taps so far. With a single and a double tap on one view,
    // the first tap makes the single ready and the double possible; the second skips the single
    // and makes the double ready.
    for (const auto& recognizer : candidates_) {
        const auto* tap = dynamic_cast<const UITapGestureRecognizer*>(recognizer.get());
        if (!tap || tap->numberOfTapsRequired < tapCount_) {
            continue;
        }
        // A recogniser may be here from the previous tap; without this it would be listed twice,
        // or would stay possible after it is ready and hold others back.
        std::erase(possible_, recognizer);
        if (tap->numberOfTapsRequired == tapCount_) {
            ready.push_back(recognizer);
        } else {
            possible_.push_back(recognizer);
        }
    }
    // Runs after the sorting, because tryRecognize needs the full possible_ list to know what must
    // wait.
    for (const auto& recognizer : ready) {
        tryRecognize(recognizer, false);
    }
    // On the second tap of that pair, a single tap that waits for the double finds it in
    // recognized_ and fails. If the double is still possible, it goes back to waiting.
    retryWaiting();
    // Must precede settleTaps, which resets the tap count that touchesEnded reports.
    endTouches();
    // With nothing left to wait for, the tap is delivered at once; otherwise it is held for up to
    // kMultiTapInterval in case another tap follows.
    if (possible_.empty()) {
        settleTaps();
    } else {
        tapSeriesTimer_ = Timer::scheduled(seconds(kMultiTapInterval), false, [this] { settleTaps(); });
    }
}

// Walks from the touched view up to the root, so inner recognisers come first and get the first
// chance in tryRecognize.
TouchScreen::Recognizers TouchScreen::candidatesAt(UIView& hit, CGPoint point, int tapCount) const {
    UITouch touch{&hit, point, tapCount};
    Recognizers found;
    bool underControl = false;
    for (UIView* view = &hit; view; view = view->superview()) {
        for (const auto& recognizer : view->gestureRecognizers()) {
            UIGestureRecognizerDelegate* delegate = recognizer->delegate();
            // As on the phone, the delegate is asked even where a control under the finger
            // then keeps a single tap for itself.
            const bool receives = recognizer->isEnabled() && takesOneFinger(*recognizer) &&
                                  (!delegate || delegate->gestureRecognizerShouldReceiveTouch(recognizer.get(), &touch));
            if (receives && !(underControl && isSingleTap(*recognizer))) {
                found.push_back(recognizer);
            }
        }
        // Updated after the view's own recognisers are read, so a control keeps its own single tap
        // and only those of its ancestors are dropped. A disabled control shields nothing.
        const auto* control = dynamic_cast<const UIControl*>(view);
        underControl = underControl || (control && control->isEnabled());
    }
    return found;
}

// Ends in one of three ways: the recogniser waits while one it depends on is still possible, fails
// when one already recognised rules it out, or performs and joins recognized_. Returns true only
// in the last case. Because earlier successes can rule out later ones, the order of calls decides
// which of two conflicting gestures wins.
bool TouchScreen::tryRecognize(const std::shared_ptr<UIGestureRecognizer>& recognizer, bool began) {
    UIGestureRecognizer* raw = recognizer.get();
    for (const auto& other : possible_) {
        if (other != recognizer && raw->mustWaitForFailureOf(other.get())) {
            // A retry or a further tap can bring the same recogniser here again; it is listed once
            // so that it fires once.
            if (std::find(waiting_.begin(), waiting_.end(), recognizer) == waiting_.end()) {
                waiting_.push_back(recognizer);
            }
            return false;
        }
    }
    for (const auto& other : recognized_) {
        if (raw->mustWaitForFailureOf(other.get()) || !raw->canRecognizeSimultaneouslyWith(other.get())) {
            raw->perform(UIGestureRecognizerState::Failed);
            return false;
        }
    }
    // `began` opens a gesture that touchMove and touchUp continue; otherwise it is complete in
    // this one step.
    if (!raw->perform(began ? UIGestureRecognizerState::Began : UIGestureRecognizerStateRecognized, locationIn(*raw))) {
        return false;
    }
    recognized_.push_back(recognizer);
    if (raw->cancelsTouchesInView()) {
        cancelTouches();
    }
    return true;
}

void TouchScreen::retryWaiting() {
    // The list is emptied first because tryRecognize may add to waiting_ during the loop.
    for (const auto& recognizer : std::exchange(waiting_, {})) {
        tryRecognize(recognizer, false);
    }
}

// Converts from window coordinates to the recogniser's view; without a view the window point is
// used as it is.
CGPoint TouchScreen::locationIn(const UIGestureRecognizer& recognizer) const {
    const UIView* view = recognizer.view();
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

void TouchScreen::updateTranslation(UIGestureRecognizer& recognizer) const {
    if (auto* pan = dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) {
        // The total since the touch began, not the last step: from (100, 200) to (130, 190) gives
        // (30, -10). It is set before the recogniser performs, so its action can read the new
        // value.
        pan->setTranslation(CGPointMake(location_.x - start_.x, location_.y - start_.y), nullptr);
    }
}

void TouchScreen::moveOngoing(UIGestureRecognizer& recognizer, UIGestureRecognizerState state) {
    updateTranslation(recognizer);
    recognizer.perform(state, locationIn(recognizer));
}

void TouchScreen::beginDrag() {
    // A drag ends the tap series it interrupts: the earlier taps are settled.
    if (tapCount_ > 0) {
        settleTaps();
    }
    // The touched view learns that this is no plain touch before any recogniser acts.
    cancelTouches();
    const CGPoint move = CGPointMake(location_.x - start_.x, location_.y - start_.y);
    UIWindow* window = UIWindow::keyWindow();
    const CGSize screen = window ? window->bounds().size : CGSize{};
    // Edge swipes first, so what waits for them to fail knows whether they did.
    Recognizers rest;
    for (const auto& recognizer : candidates_) {
        if (const auto* edge = dynamic_cast<const UIScreenEdgePanGestureRecognizer*>(recognizer.get())) {
            if (startsAtEdge(*edge, start_, screen)) {
                beginOngoing(recognizer);
            } else {
                recognizer->perform(UIGestureRecognizerState::Failed);
            }
        } else {
            rest.push_back(recognizer);
        }
    }
    for (const auto& recognizer : rest) {
        if (const auto* swipe = dynamic_cast<const UISwipeGestureRecognizer*>(recognizer.get())) {
            // `direction` is a mask, so one swipe recogniser can accept several directions; one
            // that does not match is left alone.
            if ((swipe->direction & directionOf(move)) != 0) {
                tryRecognize(recognizer, false);
            }
        } else if (dynamic_cast<const UIPanGestureRecognizer*>(recognizer.get())) {
            beginOngoing(recognizer);
        }
    }
}

void TouchScreen::beginOngoing(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    updateTranslation(*recognizer);
    tryRecognize(recognizer, true);
}

void TouchScreen::longPressDue(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // The timers are cleared in both cases; this check keeps a late call from starting a press.
    if (!down_ || dragging_) {
        return;
    }
    // A press ends the tap series it interrupts, as a drag does.
    if (tapCount_ > 0) {
        settleTaps();
    }
    beginOngoing(recognizer);
}

// The order matters: possible_ is emptied first, so what waited no longer finds anything to wait
// for; deliverTap then needs recognized_ to see whether a gesture claimed the tap, so the lists
// are cleared last. A lone tap on a view with single and double tap recognisers thus fails the
// double, then fires the single.
void TouchScreen::settleTaps() {
    for (const auto& recognizer : std::exchange(possible_, {})) {
        recognizer->perform(UIGestureRecognizerState::Failed);
    }
    retryWaiting();
    if (tapCount_ > 0) {
        deliverTap();
    }
    recognized_.clear();
    waiting_.clear();
    tapCount_ = 0;
}

void TouchScreen::deliverTap() {
    // The view may have gone while the series was waiting; the tap is then dropped. A recogniser
    // that does not cancel touches lets the tap through as well.
    const auto hit = hit_.lock();
    if (!hit || std::any_of(recognized_.begin(), recognized_.end(),
                            [](const auto& recognizer) { return recognizer->cancelsTouchesInView(); })) {
        return;
    }
    if (tapIndexTitle(hit.get(), location_)) {
        return;
    }
    // A disabled control lets the touch go on to what holds it. A text input under the finger
    // takes the focus, as the keyboard comes up for a tapped field on the phone; other views that
    // may become first responder (for a menu of their own) do so only when asked.
    for (UIView* view = hit.get(); view; view = view->superview()) {
        // Focus is given before the control branch, so a text input that is also an enabled
        // control gets both the focus and the tap.
        const bool textInput = dynamic_cast<UITextField*>(view) || dynamic_cast<UITextView*>(view);
        const bool focused = textInput && view->canBecomeFirstResponder() && view->becomeFirstResponder();
        if (auto* control = dynamic_cast<UIControl*>(view); control && control->isEnabled()) {
            control->tap();
            return;
        }
        if (focused) {
            return;
        }
        // A cell ends the walk even when it has no row. An enabled control inside the cell is met
        // earlier, so tapping it does not tap the row.
        if (dynamic_cast<UITableViewCell*>(view)) {
            if (const auto row = rowOf(view)) {
                row->table->tapRowAtIndexPath(row->indexPath);
            }
            return;
        }
    }
}

bool TouchScreen::touchesMenu(CGPoint point) {
    UIMenuController& menu = UIMenuController::sharedMenuController();
    if (!menu.isMenuVisible()) {
        return false;
    }
    const std::vector<CGRect> frames = menu.itemFrames();
    for (std::size_t index = 0; index < frames.size(); ++index) {
        if (CGRectContainsPoint(frames[index], point)) {
            // Copied: the item's action may set other items.
            const std::string title = menu.menuItems()[index].title;
            menu.pressItem(title);
            return true;
        }
    }
    // A touch beside the items hides the menu, and the false result lets it go on to the view
    // beneath.
    menu.setMenuVisible(false, true);
    return false;
}

// touched_ is emptied before the callback, here and in cancelTouches, so a touch reports either
// its end or its cancellation, not both.
void TouchScreen::endTouches() {
    if (const auto touched = std::exchange(touched_, {}).lock()) {
        touched->touchesEnded(UITouch{touched.get(), location_, tapCount_});
    }
}

void TouchScreen::cancelTouches() {
    if (const auto touched = std::exchange(touched_, {}).lock()) {
        touched->touchesCancelled(UITouch{touched.get(), location_, tapCount_});
    }
}

// The nearest enabled control decides alone: if it does not track touches, outer controls are not
// asked.
UIControl* TouchScreen::trackingControlAt(UIView* hit) {
    for (UIView* view = hit; view; view = view->superview()) {
        if (auto* control = dynamic_cast<UIControl*>(view); control && control->isEnabled()) {
            return control->tracksTouches() ? control : nullptr;
        }
    }
    return nullptr;
}

void TouchScreen::endDrag() {
    const auto hit = hit_.lock();
    const CGPoint move = CGPointMake(location_.x - start_.x, location_.y - start_.y);
    // A swipe to the left along a row reveals its delete button, where the row has one.
    if (hit && directionOf(move) == UISwipeGestureRecognizerDirectionLeft) {
        // When there is no row or the table turns the swipe down, the drag scrolls instead.
        if (const auto row = rowOf(hit.get()); row && row->table->swipeRowAtIndexPath(row->indexPath)) {
            return;
        }
    }
    scrollByDrag();
}

void TouchScreen::scrollByDrag() {
    const auto hit = hit_.lock();
    const CGPoint move = CGPointMake(location_.x - start_.x, location_.y - start_.y);
    if (UIScrollView* scroll = hit ? scrollViewMovedBy(hit.get(), move) : nullptr) {
        const CGPoint offset = scroll->contentOffset();
        // The content follows the finger, so the offset changes the opposite way: a finger moved
        // up by 50 gives a move of -50, and an offset of 100 becomes 150.
        scroll->dragTo(CGPointMake(offset.x - move.x, offset.y - move.y));
    }
}

}  // namespace quelto
