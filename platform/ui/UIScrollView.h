#pragma once
// A view that shows a part of a larger content: its bounds' origin is the content offset.
// Offsets set in code do not snap to pages; a drag (dragTo, for tests) runs the delegate calls
// of a finger's drag and, with paging on, comes to rest on a page. A view that bounces follows
// the finger past the top or the bottom of its content, even content shorter than itself (by
// at most its own height), and springs back inside when let go.
//
// Zooming scales the delegate's view for zooming about its origin: the toolkit has no
// transforms, so the view's frame takes the zoomed size (its bounds with it) and the content
// size follows the view. The scale stays within the minimum and maximum; rectangles to zoom to
// are in the view's unzoomed coordinates, as on the platform.
//
// Components attached to a scroll view (pull-to-refresh, load-more, the empty-list view) hear
// every change of its offset and every reload of its content through observer tokens.
//
// As on the platform, a scroll view clips what it shows to its bounds, so what lies above its
// content (the pull-to-refresh view) is not drawn over the views around it.

#include <functional>
#include <memory>

#include "foundation/ObserverList.h"
#include "foundation/ObserverToken.h"
#include "ui/CGGeometry.h"
#include "ui/UIView.h"

namespace quelto {

class UIScrollViewDelegate;

class UIScrollView : public UIView {
public:
    explicit UIScrollView(CGRect frame = CGRectZero) : UIView(frame) { setClipsToBounds(true); }

    CGSize contentSize() const { return contentSize_; }
    // Content that shrinks under the offset pulls the offset back to its new end (the delegate
    // hears the scroll), so a list filtered while scrolled down shows its rows; a finger's drag
    // in progress keeps its place until it lets go.
    virtual void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    // With animation the delegate also hears that the scrolling animation ended.
    void setContentOffsetAnimated(CGPoint offset, bool animated);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets inset) { contentInset_ = inset; }

    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool paging) { pagingEnabled_ = paging; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }

    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
    double zoomScale() const { return zoomScale_; }
    // Zooms about the middle of the visible part, the scale clamped to the limits. With
    // animation the delegate also hears that zooming began and ended.
    void setZoomScale(double scale) { setZoomScaleAnimated(scale, false); }
    void setZoomScaleAnimated(double scale, bool animated);
    // Zooms so that `rect` (in the zoomed view's unzoomed coordinates) fills the visible part as
    // far as the limits allow, centred.
    void zoomToRectAnimated(CGRect rect, bool animated);

    UIScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UIScrollViewDelegate* delegate) { delegate_ = delegate; }

    // A finger's drag to `offset`, then rest inside the content, on a page when paging.
    bool dragTo(CGPoint offset);
    // While a finger drags the content.
    bool isDragging() const { return dragging_; }

    [[nodiscard]] ObserverToken observeScrolling(std::function<void()> observer) {
        return scrollObservers_->add(std::move(observer));
    }
    [[nodiscard]] ObserverToken observeReloading(std::function<void()> observer) {
        return reloadObservers_->add(std::move(observer));
    }

protected:
    // Called after every change of the offset, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}
    // Tells the attached components that the content was reloaded.
    void didReloadContent() const;

private:
    using Observers = ObserverList<std::function<void()>>;

    // The largest offset at rest.
    CGPoint maxOffset() const;
    CGPoint clamped(CGPoint offset) const;
    // Where a finger's drag to `offset` takes the content.
    CGPoint followed(CGPoint offset) const;
    UIView* viewForZooming();
    // Sets the scale and puts `middle` (in the zoomed view's unzoomed coordinates) in the
    // middle of the visible part, as far as the content allows.
    void zoomTo(UIView& view, double scale, CGPoint middle, bool animated);

    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    UIScrollViewDelegate* delegate_ = nullptr;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    double zoomScale_ = 1;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool dragging_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    std::shared_ptr<Observers> scrollObservers_ = Observers::create();
    std::shared_ptr<Observers> reloadObservers_ = Observers::create();
};

}  // namespace quelto
