/*
 * Holds the look of one layer as plain public fields and its place in the tree as private state.
 * The fields can be set in any order and nothing here reacts to them, while the tree changes
 * through addSublayer, insertSublayer and removeFromSuperlayer, which keep a child's superlayer_
 * and the parent's list in step.
 */
#pragma once
// A view's layer: border, corners, clipping, shadow, plain sublayers and the animations added
// to it. A layer owns its sublayers; a sublayer holds a plain pointer to its parent.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/CAAnimation.h"
#include "ui/CGGeometry.h"
#include "ui/UIColor.h"

namespace quelto {

class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    CALayer() = default;
    virtual ~CALayer() = default;
    // A copy would share the sublayers, whose superlayer_ would still point to the first layer.
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    CGRect frame;
    std::optional<UIColor> backgroundColor;
    double borderWidth = 0;
    std::optional<UIColor> borderColor;
    double cornerRadius = 0;
    bool masksToBounds = false;
    std::optional<UIColor> shadowColor;
    CGSize shadowOffset{0, -3};
    double shadowOpacity = 0;
    double shadowRadius = 3;
    std::string name;

    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    // Null for a layer that has no parent.
    CALayer* superlayer() const { return superlayer_; }
    void addSublayer(std::shared_ptr<CALayer> layer);
    void insertSublayer(std::shared_ptr<CALayer> layer, std::size_t index);
    void removeFromSuperlayer();

    void addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& key);
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;

private:
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    CALayer* superlayer_ = nullptr;
    // An ordered map, so animationKeys returns the keys sorted, not in the order they were added.
    std::map<std::string, std::shared_ptr<CAAnimation>> animations_;
};

}  // namespace quelto
