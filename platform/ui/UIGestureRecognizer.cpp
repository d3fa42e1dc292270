/*
 * Keeps a recogniser's target-action pairs, moves it through its states and settles how it relates
 * to other recognisers. perform() first checks that the recogniser is enabled and attached, then
 * resets a finished one, consults the delegate, and stores state and location before running the
 * actions. The questions about a second recogniser combine the answers of both delegates.
 */
#include "ui/UIGestureRecognizer.h"

#include <algorithm>

#include "ui/UIGestureRecognizerDelegate.h"
#include "ui/UIView.h"

namespace quelto {

void UIGestureRecognizer::addTarget(const void* target, Action action) {
    // perform() calls each stored action unchecked, and calling an empty std::function throws, so
    // empty ones are never stored.
    if (action) {
        targets_.push_back(Target{target, std::move(action)});
    }
}

void UIGestureRecognizer::removeTarget(const void* target) {
    // A null target removes every pair; any other removes all pairs registered with that pointer,
    // whatever their action.
    std::erase_if(targets_, [target](const Target& entry) { return target == nullptr || entry.target == target; });
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    return view_ ? view_->convertPointToView(location_, view) : location_;
}

void UIGestureRecognizer::requireGestureRecognizerToFail(UIGestureRecognizer* other) {
    if (other && other != this) {
        failureRequirements_.push_back(other);
    }
}

bool UIGestureRecognizer::mustWaitForFailureOf(UIGestureRecognizer* other) {
    if (!other || other == this) {
        return false;
    }
    if (std::find(failureRequirements_.begin(), failureRequirements_.end(), other) != failureRequirements_.end()) {
        return true;
    }
    if (delegate_ && delegate_->gestureRecognizerShouldRequireFailureOfGestureRecognizer(this, other)) {
        return true;
    }
    // The other side's delegate sees the pair from its own end, so the arguments swap places.
    UIGestureRecognizerDelegate* otherDelegate = other->delegate();
    return otherDelegate && otherDelegate->gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(other, this);
}

bool UIGestureRecognizer::canRecognizeSimultaneouslyWith(UIGestureRecognizer* other) {
    UIGestureRecognizerDelegate* otherDelegate = other ? other->delegate() : nullptr;
    return (delegate_ &&
            delegate_->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(this, other)) ||
           (otherDelegate &&
            otherDelegate->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(other, this));
}

bool UIGestureRecognizer::perform(UIGestureRecognizerState state, CGPoint location) {
    if (!enabled_ || !view_) {
        return false;
    }
    const bool finished = state_ == UIGestureRecognizerState::Ended || state_ == UIGestureRecognizerState::Cancelled ||
                          state_ == UIGestureRecognizerState::Failed;
    // Only a start from Possible asks the delegate, so without this reset a second gesture would
    // skip that question.
    if (finished) {
        state_ = UIGestureRecognizerState::Possible;
    }
    const bool beginning = state_ == UIGestureRecognizerState::Possible &&
                           (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended);
    if (beginning && delegate_ && !delegate_->gestureRecognizerShouldBegin(this)) {
        state_ = UIGestureRecognizerState::Failed;
        return false;
    }
    state_ = state;
    location_ = location;
    if (state == UIGestureRecognizerState::Possible || state == UIGestureRecognizerState::Failed) {
        return false;
    }
    // Iterating over a copy lets an action add or remove targets; such changes count from the next
    // perform().
    const auto targets = targets_;
    for (const Target& entry : targets) {
        entry.action(this);
    }
    return true;
}

}  // namespace quelto
