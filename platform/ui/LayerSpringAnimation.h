#pragma once
// A spring that carries a property of a view's layer ("transform.rotation", "transform.scale")
// from one value to another, as the phone's spring animation library does. The toolkit has no
// transforms, so nothing moves: the spring stays recorded on the layer under the key it was
// added with while it runs, and its completion runs as view animations' completions do
// (UIViewAnimator), once the spring has settled. A spring added under a key that another runs
// replaces it; the replaced one completes unfinished. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ui/CAAnimation.h"

namespace quelto {

class UIView;

class LayerSpringAnimation : public CAAnimation {
public:
    static std::shared_ptr<LayerSpringAnimation> animationWithKeyPath(std::string keyPath);

    std::string keyPath;
    double fromValue = 0;
    double toValue = 0;
    double springBounciness = 4;  // 0 to 20
    double springSpeed = 12;      // 0 to 20
    std::function<void(bool finished)> completionBlock;

    static void addToView(UIView& view, std::shared_ptr<LayerSpringAnimation> spring, const std::string& key);

private:
    void finish(bool finished);

    bool ended_ = false;
};

}  // namespace quelto
