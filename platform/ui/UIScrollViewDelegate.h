#pragma once
// What a scroll view tells its delegate. Table views pass their delegate here too.

namespace quelto {

class UIScrollView;
class UIView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndDraggingWillDecelerate(UIScrollView* /*scrollView*/, bool /*decelerate*/) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* /*scrollView*/) {}
    // Zooming: without a view to zoom the scroll view does not zoom.
    virtual UIView* viewForZoomingInScrollView(UIScrollView* /*scrollView*/) { return nullptr; }
    virtual void scrollViewWillBeginZoomingWithView(UIScrollView* /*scrollView*/, UIView* /*view*/) {}
    virtual void scrollViewDidZoom(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndZoomingWithViewAtScale(UIScrollView* /*scrollView*/, UIView* /*view*/,
                                                        double /*scale*/) {}
};

}  // namespace quelto
