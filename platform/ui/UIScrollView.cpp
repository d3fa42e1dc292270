#include "ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "ui/UIScrollViewDelegate.h"

namespace quelto {

void UIScrollView::setContentOffset(CGPoint offset) {
    if (offset == contentOffset()) {
        return;
    }
    const CGRect current = bounds();
    UIView::setBounds(CGRect{offset, current.size});
    contentOffsetDidChange();
    if (delegate_) {
        delegate_->scrollViewDidScroll(this);
    }
    scrollObservers_->forEach([](const std::function<void()>& observer) { observer(); });
}

void UIScrollView::didReloadContent() const {
    reloadObservers_->forEach([](const std::function<void()>& observer) { observer(); });
}

void UIScrollView::setContentOffsetAnimated(CGPoint offset, bool animated) {
    setContentOffset(offset);
    if (animated && delegate_) {
        delegate_->scrollViewDidEndScrollingAnimation(this);
    }
}

CGPoint UIScrollView::clamped(CGPoint offset) const {
    const double maxX = std::max(-contentInset_.left, contentSize_.width + contentInset_.right - frame().size.width);
    const double maxY = std::max(-contentInset_.top, contentSize_.height + contentInset_.bottom - frame().size.height);
    return CGPointMake(std::clamp(offset.x, -contentInset_.left, maxX), std::clamp(offset.y, -contentInset_.top, maxY));
}

bool UIScrollView::dragTo(CGPoint offset) {
    if (!scrollEnabled_ || !isUserInteractionEnabled()) {
        return false;
    }
    if (delegate_) {
        delegate_->scrollViewWillBeginDragging(this);
    }
    setContentOffset(clamped(offset));
    const CGSize page = frame().size;
    const bool snaps = pagingEnabled_ && page.width > 0 && page.height > 0;
    if (delegate_) {
        delegate_->scrollViewDidEndDraggingWillDecelerate(this, snaps);
    }
    if (snaps) {
        const CGPoint at = contentOffset();
        setContentOffset(clamped(CGPointMake(std::round(at.x / page.width) * page.width,
                                             std::round(at.y / page.height) * page.height)));
        if (delegate_) {
            delegate_->scrollViewDidEndDecelerating(this);
        }
    }
    return true;
}

}  // namespace quelto
