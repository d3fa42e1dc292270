/*
 * Keeps the layer tree and the animations recorded on each layer. Both ways of adding go through
 * insertSublayer, which first takes the layer out of its old parent, so a layer sits in one list
 * at most and superlayer_ names the owner of that list.
 */
#include "ui/CALayer.h"

#include <algorithm>
#include <utility>

namespace quelto {

void CALayer::addSublayer(std::shared_ptr<CALayer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

void CALayer::insertSublayer(std::shared_ptr<CALayer> layer, std::size_t index) {
    if (!layer || layer.get() == this) {
        return;
    }
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    // The index is clamped after the removal above, which may have shortened this same list:
    // moving A to index 3 in A, B, C gives B, C, A.
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(std::min(index, sublayers_.size())),
                      std::move(layer));
}

void CALayer::removeFromSuperlayer() {
    // The back pointer is cleared before the erase, which may free this layer if the parent held
    // the last reference; no member is read after that.
    CALayer* parent = std::exchange(superlayer_, nullptr);
    if (!parent) {
        return;
    }
    auto& siblings = parent->sublayers_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const std::shared_ptr<CALayer>& layer) { return layer.get() == this; }),
                   siblings.end());
}

void CALayer::addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& key) {
    if (animation) {
        animations_[key] = std::move(animation);
    }
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    const auto found = animations_.find(key);
    return found == animations_.end() ? nullptr : found->second;
}

void CALayer::removeAnimationForKey(const std::string& key) { animations_.erase(key); }

void CALayer::removeAllAnimations() { animations_.clear(); }

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, animation] : animations_) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace quelto
