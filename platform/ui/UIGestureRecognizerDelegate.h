/*
 * Lets a delegate veto a gesture and arbitrate between two recognisers; by default gestures begin
 * and receive touches, and no recogniser defers to another.
 */
#pragma once
// What a gesture recogniser asks its delegate. Every answer has the platform's default.

namespace quelto {

class UIGestureRecognizer;
struct UITouch;

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;

    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* /*recognizer*/) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* /*recognizer*/, UITouch* /*touch*/) {
        return true;
    }
    // One true from either recogniser's delegate is enough, so false here does not forbid the
    // pair.
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*,
                                                                                    UIGestureRecognizer*) {
        return false;
    }
    virtual bool gestureRecognizerShouldRequireFailureOfGestureRecognizer(UIGestureRecognizer*, UIGestureRecognizer*) {
        return false;
    }
    // Asked of the delegate of the recogniser that would have to fail, which is passed first.
    virtual bool gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(UIGestureRecognizer*,
                                                                           UIGestureRecognizer*) {
        return false;
    }
};

}  // namespace quelto
