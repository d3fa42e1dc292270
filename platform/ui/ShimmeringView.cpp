/*
 * Holds at most one content view as a subview and sizes it to the container's bounds, both when it
 * is set and at each layout.
 */
#include "ui/ShimmeringView.h"

namespace quelto {

void ShimmeringView::setContentView(std::shared_ptr<UIView> contentView) {
    if (contentView == contentView_) {
        return;
    }
    if (contentView_) {
        contentView_->removeFromSuperview();
    }
    contentView_ = std::move(contentView);
    if (contentView_) {
        contentView_->setFrame(bounds());
        addSubview(contentView_);
    }
}

void ShimmeringView::layoutSubviews() {
    if (contentView_) {
        contentView_->setFrame(bounds());
    }
}

}  // namespace quelto
