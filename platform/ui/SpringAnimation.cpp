/*
 * Runs at most one spring for each view, found again through the animation stored under kKey on
 * the view's layer. addToView ends the old spring, records the new one and starts it at once or
 * after its delay; the animator's completion then clears the key and calls finish, which reports
 * only the first ending.
 */
#include "ui/SpringAnimation.h"

#include <algorithm>
#include <chrono>

#include "foundation/DispatchQueue.h"
#include "ui/UIView.h"
#include "ui/UIViewAnimator.h"

namespace quelto {

double SpringAnimation::settleSeconds(double bounciness, double speed) {
    // A faster spring settles sooner; a bouncier one swings longer before it rests.
    const double clampedSpeed = std::clamp(speed, 1.0, 20.0);
    const double clampedBounciness = std::clamp(bounciness, 0.0, 20.0);
    // With bounciness 4 and speed 12 this gives (0.4 + 0.12) * 12 / 12 = 0.52 seconds. The lower
    // clamp on speed also keeps the divisor from being zero.
    return (0.4 + clampedBounciness * 0.03) * 12 / clampedSpeed;
}

void SpringAnimation::finish(bool finished) {
    if (ended_) {
        return;
    }
    ended_ = true;
    if (completionBlock) {
        completionBlock(finished);
    }
}

void SpringAnimation::removeFromView(UIView& view) {
    auto running = std::dynamic_pointer_cast<SpringAnimation>(view.layer().animationForKey(kKey));
    if (!running) {
        return;
    }
    // The key is freed before the completion runs, so a completion that adds a new spring does not
    // have it removed here.
    view.layer().removeAnimationForKey(kKey);
    running->finish(false);
}

void SpringAnimation::addToView(UIView& view, std::shared_ptr<SpringAnimation> spring) {
    removeFromView(view);
    spring->duration = settleSeconds(spring->springBounciness, spring->springSpeed);
    view.layer().addAnimation(spring, kKey);
    const auto start = [weakView = view.weak_from_this(), weakSpring = std::weak_ptr(spring)] {
        auto target = weakView.lock();
        auto running = weakSpring.lock();
        // A spring replaced or removed during its delay has ended by now and must not move the
        // view.
        if (!target || !running || running->ended_) {
            return;
        }
        UIViewAnimator::current().run(running->duration, 0,
                                      [&] { target->setFrame(running->toValue); },
                                      [weakView, weakSpring](bool) {
                                          auto ended = weakSpring.lock();
                                          auto view = weakView.lock();
                                          if (!ended || !view) {
                                              return;
                                          }
                                          // Another spring may hold the key by now, so only this
                                          // one's own record is removed.
                                          if (view->layer().animationForKey(kKey) == ended) {
                                              view->layer().removeAnimationForKey(kKey);
                                          }
                                          ended->finish(true);
                                      });
    };
    if (spring->beginDelay <= 0) {
        start();
        return;
    }
    const auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(spring->beginDelay));
    DispatchQueue::main().after(delay, start);
}

}  // namespace quelto
