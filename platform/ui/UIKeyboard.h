#pragma once
// The on-screen keyboard of one application context. A text field or text view that takes the
// focus raises it and lowers it when giving the focus up. Every move is announced through the
// notification centre, with the frames before and after it (screen coordinates), the duration
// and the curve in the user info:
//   raised:             will-change-frame, will-show, did-show, did-change-frame
//   lowered:            will-change-frame, will-hide, did-hide, did-change-frame
//   new height while up: the same as raised, with the old frame as the begin frame
// The will- broadcasts come at once, the did- ones once the animation's duration has passed on
// the context's clock; a move that starts before then first delivers the did- broadcasts of the
// one it interrupts, so every will- has its did-, in order.
// The height comes from the screen's width and the active input mode (a Chinese input mode adds
// its candidate bar); switching the mode while the keyboard is up changes its height. Focus
// moving from one text input to another keeps the keyboard up. Main thread only.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Timer.h"
#include "ui/CGGeometry.h"

namespace quelto {

class UIView;

class UIKeyboard {
public:
    static constexpr double kAnimationDuration = 0.25;
    // The keyboard's own curve, outside the four public ones, as the platform reports it.
    static constexpr int kAnimationCurve = 7;

    static UIKeyboard& current();

    // The keyboard's height on a screen `screenWidth` points wide in portrait, with or without
    // the candidate bar of a Chinese input mode.
    static double heightForScreenWidth(double screenWidth, bool candidateBar);

    bool isVisible() const { return visible_; }
    // Where the keyboard is on the main screen; just below it while hidden.
    CGRect frame() const;

    // Held while the focus moves: a text input that gives up the focus meanwhile leaves the
    // keyboard up for the one that takes it; if none does, the keyboard goes down at the end.
    class FocusChange {
    public:
        FocusChange();
        ~FocusChange();
        FocusChange(const FocusChange&) = delete;
        FocusChange& operator=(const FocusChange&) = delete;

    private:
        UIKeyboard& keyboard_;
    };

    // Raises the keyboard for `input` if it holds the focus (its delegate may have given it up).
    void raiseFor(const UIView& input);
    void lower();
    // The active input mode changed: the keyboard takes its new height if it is up.
    void inputModeDidChange();

private:
    static double currentHeight();
    static CGRect shownFrame(double height);
    static CGRect hiddenFrame(double height);
    void lowerNow();
    void adjustHeight();
    // Posts will-change-frame and `will` now, `did` and did-change-frame after the animation.
    void announce(const char* will, const char* did, CGRect begin, CGRect end);
    void finishAnimation();

    struct Pending {
        const char* did;
        std::map<std::string, std::any> userInfo;
    };
    std::optional<Pending> pending_;
    std::unique_ptr<Timer> animation_;

    bool visible_ = false;
    double height_ = 0;
    int focusChanges_ = 0;
    bool lowerPending_ = false;
};

}  // namespace quelto
