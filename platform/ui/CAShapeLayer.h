#pragma once
// A layer that fills a shape: a closed outline of straight segments, in the layer's own
// coordinates, filled with one colour.

#include <memory>
#include <optional>
#include <vector>

#include "ui/CALayer.h"

namespace quelto {

class CAShapeLayer : public CALayer {
public:
    static std::shared_ptr<CAShapeLayer> layer() { return std::make_shared<CAShapeLayer>(); }

    std::vector<CGPoint> path;
    std::optional<UIColor> fillColor;
};

}  // namespace quelto
