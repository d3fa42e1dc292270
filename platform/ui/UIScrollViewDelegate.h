#pragma once
// What a scroll view tells its delegate. Table views pass their delegate here too.

namespace quelto {

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndDraggingWillDecelerate(UIScrollView* /*scrollView*/, bool /*decelerate*/) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* /*scrollView*/) {}
};

}  // namespace quelto
