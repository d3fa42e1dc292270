/*
 * Keeps a spring recorded on a view's layer until its settling time has passed and reports its end
 * once. addToView ends a spring already held under the key, records the new one and has the view
 * animator call back after the duration; replacement and callback both go through finish.
 */
#include "ui/LayerSpringAnimation.h"

#include "ui/SpringAnimation.h"
#include "ui/UIView.h"
#include "ui/UIViewAnimator.h"

namespace quelto {

std::shared_ptr<LayerSpringAnimation> LayerSpringAnimation::animationWithKeyPath(std::string keyPath) {
    auto spring = std::make_shared<LayerSpringAnimation>();
    spring->keyPath = std::move(keyPath);
    return spring;
}

void LayerSpringAnimation::finish(bool finished) {
    // A replaced spring's callback may still come, and must not run completionBlock a second time.
    if (ended_) {
        return;
    }
    ended_ = true;
    if (completionBlock) {
        completionBlock(finished);
    }
}

void LayerSpringAnimation::addToView(UIView& view, std::shared_ptr<LayerSpringAnimation> spring,
                                     const std::string& key) {
    if (auto replaced = std::dynamic_pointer_cast<LayerSpringAnimation>(view.layer().animationForKey(key))) {
        view.layer().removeAnimationForKey(key);
        replaced->finish(false);
    }
    // Bounciness and speed are read here, so later changes don't alter the duration.
    spring->duration = SpringAnimation::settleSeconds(spring->springBounciness, spring->springSpeed);
    view.layer().addAnimation(spring, key);
    UIViewAnimator::current().run(spring->duration, 0, [] {},
                                  [weakView = view.weak_from_this(), weakSpring = std::weak_ptr(spring), key](bool) {
                                      const auto ended = weakSpring.lock();
                                      const auto owner = weakView.lock();
                                      if (!ended || !owner) {
                                          return;
                                      }
                                      // The key may hold a newer spring by now, which has to stay.
                                      if (owner->layer().animationForKey(key) == ended) {
                                          owner->layer().removeAnimationForKey(key);
                                      }
                                      ended->finish(true);
                                  });
}

}  // namespace quelto
