/*
 * Moves the visible part over the content, and each move ends in setContentOffset, which tells the
 * subclass, the delegate and the observers in that order. Drags, new content sizes and zooming
 * first work out an offset from the limits in maxOffset and then pass it on. The dragging flag is
 * up just while dragTo moves the content, so a delegate that sets the content size meanwhile does
 * not disturb the drag.
 */
#include "ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "ui/UIScrollViewDelegate.h"

namespace quelto {

void UIScrollView::setContentOffset(CGPoint offset) {
    // Stopping here also ends the recursion when a listener sets the same offset again.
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

void UIScrollView::setContentSize(CGSize size) {
    contentSize_ = size;
    if (dragging_) {
        return;
    }
    const CGPoint offset = contentOffset();
    const CGPoint max = maxOffset();
    // Just the far end is enforced: an offset before the start, say -60, is below the maximum and
    // stays.
    setContentOffset(CGPointMake(std::min(offset.x, max.x), std::min(offset.y, max.y)));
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

CGPoint UIScrollView::maxOffset() const {
    // Without insets, content 300 high in a view 500 high gives max(0, -200) = 0. The maximum thus
    // never falls below the start, which std::clamp in clamped needs.
    return CGPointMake(std::max(-contentInset_.left, contentSize_.width + contentInset_.right - frame().size.width),
                       std::max(-contentInset_.top, contentSize_.height + contentInset_.bottom - frame().size.height));
}

CGPoint UIScrollView::clamped(CGPoint offset) const {
    const CGPoint max = maxOffset();
    return CGPointMake(std::clamp(offset.x, -contentInset_.left, max.x), std::clamp(offset.y, -contentInset_.top, max.y));
}

CGPoint UIScrollView::followed(CGPoint offset) const {
    CGPoint at = clamped(offset);
    if (bounces_) {
        const double reach = frame().size.height;
        // With a view 600 high and a rest range of 0 to 400, a drag to 1500 stops at 1000.
        // Sideways the clamped value stands.
        at.y = std::clamp(offset.y, -contentInset_.top - reach, maxOffset().y + reach);
    }
    return at;
}

bool UIScrollView::dragTo(CGPoint offset) {
    if (!scrollEnabled_ || !isUserInteractionEnabled()) {
        return false;
    }
    dragging_ = true;
    if (delegate_) {
        delegate_->scrollViewWillBeginDragging(this);
    }
    setContentOffset(followed(offset));
    // Lowered before the delegate hears the end, so a content size set there corrects the offset
    // again.
    dragging_ = false;
    const CGSize page = frame().size;
    const bool snaps = pagingEnabled_ && page.width > 0 && page.height > 0;
    if (delegate_) {
        delegate_->scrollViewDidEndDraggingWillDecelerate(this, snaps);
    }
    // Read after the delegate call, which may have moved the offset or changed the content.
    const CGPoint rest = clamped(contentOffset());
    if (!snaps) {
        setContentOffset(rest);
        return true;
    }
    // In a view 320 wide an offset of 500 is 1.56 pages, so it goes to page 2 at 640. Clamped
    // again, as a last page narrower than the view cannot start at its own edge.
    setContentOffset(clamped(CGPointMake(std::round(rest.x / page.width) * page.width,
                                         std::round(rest.y / page.height) * page.height)));
    if (delegate_) {
        delegate_->scrollViewDidEndDecelerating(this);
    }
    return true;
}

UIView* UIScrollView::viewForZooming() {
    UIView* view = delegate_ ? delegate_->viewForZoomingInScrollView(this) : nullptr;
    // The callers divide by the current scale, so it must be above zero.
    return view && view->isDescendantOfView(this) && zoomScale_ > 0 ? view : nullptr;
}

void UIScrollView::setZoomScaleAnimated(double scale, bool animated) {
    UIView* view = viewForZooming();
    if (!view) {
        return;
    }
    const CGRect visible = bounds();
    const CGPoint origin = view->frame().origin;
    // At scale 2 with the view at the origin, a visible middle of 300 is 150 in unzoomed
    // coordinates.
    const CGPoint middle = CGPointMake((CGRectGetMidX(visible) - origin.x) / zoomScale_,
                                       (CGRectGetMidY(visible) - origin.y) / zoomScale_);
    zoomTo(*view, scale, middle, animated);
}

void UIScrollView::zoomToRectAnimated(CGRect rect, bool animated) {
    UIView* view = viewForZooming();
    if (!view || rect.size.width <= 0 || rect.size.height <= 0) {
        return;
    }
    const CGSize visible = bounds().size;
    // The smaller ratio keeps the whole rectangle in sight: 100 by 100 in a view 300 by 600 asks
    // for 3, not 6.
    zoomTo(*view, std::min(visible.width / rect.size.width, visible.height / rect.size.height),
           CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)), animated);
}

void UIScrollView::zoomTo(UIView& view, double scale, CGPoint middle, bool animated) {
    // If the maximum lies below the minimum, the minimum wins. A NaN scale passes through the
    // clamp and is stopped by the next test.
    const double target = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    if (!std::isfinite(target) || target <= 0) {
        return;
    }
    if (animated && delegate_) {
        delegate_->scrollViewWillBeginZoomingWithView(this, &view);
    }
    const CGRect frame = view.frame();
    // The frame already has the old scale in it, so going from 2 to 3 stretches it by 1.5.
    const double ratio = target / zoomScale_;
    zoomScale_ = target;
    view.setFrame(CGRect{frame.origin, CGSizeMake(frame.size.width * ratio, frame.size.height * ratio)});
    // Set before the offset, because clamped takes its limits from the new content size.
    setContentSize(view.frame().size);
    const CGSize visible = bounds().size;
    setContentOffset(clamped(CGPointMake(frame.origin.x + middle.x * target - visible.width / 2,
                                         frame.origin.y + middle.y * target - visible.height / 2)));
    if (delegate_) {
        delegate_->scrollViewDidZoom(this);
        if (animated) {
            delegate_->scrollViewDidEndZoomingWithViewAtScale(this, &view, target);
        }
    }
}

}  // namespace quelto
