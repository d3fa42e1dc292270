#pragma once
// What the empty-list view asks about its behaviour. Every answer has the component's default.

namespace quelto {

class UIScrollView;

class EmptyDataSetDelegate {
public:
    virtual ~EmptyDataSetDelegate() = default;

    // Whether to show at all when the list is empty.
    virtual bool emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) { return true; }
    virtual bool emptyDataSetShouldAllowTouch(UIScrollView* /*scrollView*/) { return true; }
    // Whether the list still scrolls (and so can be pulled) while the view shows.
    virtual bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) { return false; }
    // The button under the texts was tapped.
    virtual void emptyDataSetDidTapButton(UIScrollView* /*scrollView*/) {}
};

}  // namespace quelto
