#pragma once
// A gesture recogniser attached to a view. The touch screen (TouchScreen) decides from the
// touches which recogniser recognises and tells it with perform(); code that names its
// recogniser may call perform() too. The recogniser goes through its states, asks its
// delegate whether it may begin, and sends its actions, as the platform would on a real touch.
//
// Actions are target-action pairs; the target is a plain pointer to the object that owns the
// view (a screen or a view), which outlives its recognisers.

#include <functional>
#include <vector>

#include "ui/CGGeometry.h"

namespace quelto {

class UIView;
class UIGestureRecognizerDelegate;

enum class UIGestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr UIGestureRecognizerState UIGestureRecognizerStateRecognized = UIGestureRecognizerState::Ended;

class UIGestureRecognizer {
public:
    using Action = std::function<void(UIGestureRecognizer*)>;

    UIGestureRecognizer() = default;
    virtual ~UIGestureRecognizer() = default;
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    void addTarget(const void* target, Action action);
    template <class T, class Sender>
    void addTarget(T* target, void (T::*method)(Sender*)) {
        addTarget(target, [target, method](UIGestureRecognizer* sender) {
            (target->*method)(dynamic_cast<Sender*>(sender));
        });
    }
    template <class T>
    void addTarget(T* target, void (T::*method)()) {
        addTarget(target, [target, method](UIGestureRecognizer*) { (target->*method)(); });
    }
    void removeTarget(const void* target);
    std::size_t targetCount() const { return targets_.size(); }

    UIView* view() const { return view_; }
    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    UIGestureRecognizerDelegate* delegate() const { return delegate_; }
    void setDelegate(UIGestureRecognizerDelegate* delegate) { delegate_ = delegate; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    CGPoint locationInView(const UIView* view) const;

    void requireGestureRecognizerToFail(UIGestureRecognizer* other);
    // Whether this recogniser must wait for `other` to fail before it may recognise: by its
    // own requirement or by either delegate's answer.
    bool mustWaitForFailureOf(UIGestureRecognizer* other);
    // Whether either delegate lets the two recognise at the same time.
    bool canRecognizeSimultaneouslyWith(UIGestureRecognizer* other);

    // Moves the recogniser to `state` as a touch sequence would, at `location` in its view.
    // Beginning (Began, or Ended straight from Possible) asks the delegate first and fails when
    // refused; a disabled recogniser or one without a view does nothing. Actions run for
    // Began, Changed, Ended and Cancelled. Returns whether the actions ran.
    bool perform(UIGestureRecognizerState state, CGPoint location = {});

protected:
    friend class UIView;
    void setView(UIView* view) { view_ = view; }

private:
    struct Target {
        const void* target;
        Action action;
    };

    std::vector<Target> targets_;
    std::vector<UIGestureRecognizer*> failureRequirements_;
    UIView* view_ = nullptr;
    UIGestureRecognizerDelegate* delegate_ = nullptr;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    CGPoint location_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};

}  // namespace quelto
