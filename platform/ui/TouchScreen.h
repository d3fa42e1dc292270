#pragma once
// The phone's touch screen: one finger's touches, in window coordinates, go to the key window
// and through its view tree as the platform sends them. The deepest view that takes touches is
// hit; the gesture recognisers of it and its ancestors see the touch first (deepest first,
// each asking its delegate whether to receive it), and one recognises unless their delegates
// let them recognise together. A recogniser that must wait for another's failure waits: a
// single tap for the double-tap window to pass on the clock, a pan for the edge swipe to fail.
// A long press is recognised once held its minimum duration on the clock. A finger that goes
// down on a control that tracks touches (UIControl::tracksTouches) belongs to that control
// until it lifts: the control hears it go down, move and lift, and nothing else sees it. A tap
// that no recogniser took (or whose recogniser lets touches through) reaches the nearest enabled
// control, else selects the table row under it; a drag nobody took reveals the delete button
// of the table row under it when it goes left along the row (a tap on the button deletes the
// row), else scrolls the scroll view. A finger that no control takes is told to the view it came
// down on (touchesBegan, then touchesEnded when it lifts, or touchesCancelled once a drag or a
// recogniser that cancels touches takes it). While the edit menu shows (UIMenuController), a finger
// that comes down on one of its items presses it; one anywhere else hides it and goes on.
//
// Tests and the app's screen commands tap here; UIControl::tap and the like remain for code
// that names its control.

#include <memory>
#include <vector>

#include "foundation/Timer.h"
#include "ui/CGGeometry.h"
#include "ui/UIGestureRecognizer.h"

namespace quelto {

class UIControl;
class UIView;
class UIWindow;

class TouchScreen {
public:
    // Seconds a second tap may follow the first one to make a double tap.
    static constexpr double kMultiTapInterval = 0.35;
    // How far a finger moves before its touch is a drag rather than a tap or a press.
    static constexpr double kMoveThreshold = 10;
    // How far from the screen's edge an edge swipe starts.
    static constexpr double kEdgeWidth = 20;

    // The screen of the application context; its touches go to the key window.
    static TouchScreen& current();

    void touchDown(CGPoint point);
    void touchMove(CGPoint point);
    void touchUp();

    void tap(CGPoint point);
    // A finger put down at `from`, moved to `to` and lifted: a swipe or a pan.
    void drag(CGPoint from, CGPoint to);

private:
    using Recognizers = std::vector<std::shared_ptr<UIGestureRecognizer>>;

    // Recognisers of the hit view and its ancestors that receive a touch at `point`.
    Recognizers candidatesAt(UIView& hit, CGPoint point, int tapCount) const;
    // Recognises `recognizer` against the others of the sequence: false when it must wait
    // (it is then kept in waiting_) or failed.
    bool tryRecognize(const std::shared_ptr<UIGestureRecognizer>& recognizer, bool began);
    void retryWaiting();
    // Moves a recogniser that took the touch (a pan, a long press) along with the finger.
    void moveOngoing(UIGestureRecognizer& recognizer, UIGestureRecognizerState state);
    void beginOngoing(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    // The finger's location in the recogniser's view.
    CGPoint locationIn(const UIGestureRecognizer& recognizer) const;
    // A pan's translation follows the finger from where it came down.
    void updateTranslation(UIGestureRecognizer& recognizer) const;
    void beginDrag();
    void longPressDue(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    // Ends a tap series: what still waited for more taps fails, what waited for it may
    // recognise, and the touch goes on unless a recogniser took it.
    void settleTaps();
    // Gives the touch to the control or the table row under it, unless a recogniser took it.
    void deliverTap();
    // A drag no recogniser took: a swipe along a table row, else a scroll.
    void endDrag();
    void scrollByDrag();
    // A finger that comes down on the edit menu presses the item under it (true); anywhere
    // else the menu goes and the touch goes on.
    static bool touchesMenu(CGPoint point);
    // The enabled control under `hit` that follows the finger's course, if any.
    static UIControl* trackingControlAt(UIView* hit);
    // What the view the finger came down on hears of it: its lifting, or its being taken away.
    void endTouches();
    void cancelTouches();

    std::weak_ptr<UIWindow> window_;
    std::weak_ptr<UIView> hit_;
    std::weak_ptr<UIView> touched_;  // the view told the finger came down, until it ends
    bool tracking_ = false;          // a control owns the finger while it is down
    std::weak_ptr<UIView> tracked_;  // that control
    bool down_ = false;
    bool dragging_ = false;
    CGPoint start_;
    CGPoint location_;
    int tapCount_ = 0;
    CGPoint lastTap_;
    Recognizers candidates_;
    Recognizers possible_;    // may still recognise later in the tap series
    Recognizers waiting_;     // would recognise once those they wait for have failed
    Recognizers recognized_;  // recognised in this sequence
    std::vector<std::unique_ptr<Timer>> pressTimers_;
    std::unique_ptr<Timer> tapSeriesTimer_;
};

}  // namespace quelto
