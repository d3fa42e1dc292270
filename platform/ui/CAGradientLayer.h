#pragma once
// A layer filled with a gradient between colours, from its start point to its end point (unit
// coordinates of the layer: top to bottom by default).

#include <memory>
#include <vector>

#include "ui/CALayer.h"

namespace quelto {

class CAGradientLayer : public CALayer {
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

    CGRect bounds;
    std::vector<UIColor> colors;
    CGPoint startPoint{0.5, 0};
    CGPoint endPoint{0.5, 1};
};

}  // namespace quelto
