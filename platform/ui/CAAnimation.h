#pragma once
// Animations recorded on a layer, so tests can read what a view was asked to do. Nothing is
// drawn; an animation added to a layer stays there under its key until it is replaced or
// removed.

#include <memory>
#include <string>
#include <vector>

#include "ui/CGGeometry.h"

namespace quelto {

class CAAnimation {
public:
    virtual ~CAAnimation() = default;

    double duration = 0.25;
};

// A property animated through a list of values ("position" through points).
class CAKeyframeAnimation : public CAAnimation {
public:
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(std::string keyPath) {
        auto animation = std::make_shared<CAKeyframeAnimation>();
        animation->keyPath = std::move(keyPath);
        return animation;
    }

    std::string keyPath;
    std::vector<CGPoint> values;
};

// A property carried from one value to another over the duration ("opacity").
class CABasicAnimation : public CAAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath) {
        auto animation = std::make_shared<CABasicAnimation>();
        animation->keyPath = std::move(keyPath);
        return animation;
    }

    std::string keyPath;
    double fromValue = 0;
    double toValue = 0;
};

// A transition between two looks of a layer.
class CATransition : public CAAnimation {
public:
    std::string type = "fade";     // "fade" for a cross-dissolve, "flip" for a page turn
    std::string subtype;           // the direction of a flip, e.g. "fromTop"
};

}  // namespace quelto
