#pragma once
// A container that sweeps a band of light across its content view while shimmering is on (a
// published component). Nothing is drawn here; the content view fills the container and the
// flag is recorded.

#include <memory>

#include "ui/UIView.h"

namespace quelto {

class ShimmeringView : public UIView {
public:
    explicit ShimmeringView(CGRect frame = CGRectZero) : UIView(frame) {}

    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<UIView> contentView);

    bool isShimmering() const { return shimmering_; }
    void setShimmering(bool shimmering) { shimmering_ = shimmering; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIView> contentView_;
    bool shimmering_ = false;
};

}  // namespace quelto
