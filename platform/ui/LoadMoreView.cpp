#include "ui/LoadMoreView.h"

#include "ui/UIScrollView.h"

namespace quelto {

LoadMoreView* LoadMoreView::attach(UIScrollView* scrollView, ActionHandler handler) {
    if (!scrollView) {
        return nullptr;
    }
    const CGRect bounds = scrollView->bounds();
    auto view = std::make_shared<LoadMoreView>(
        CGRectMake(0, scrollView->contentSize().height, bounds.size.width, kHeight));
    view->scrollView_ = scrollView;
    view->handler_ = std::move(handler);
    // The scroll view owns the view, so the view outlives every call of this observer.
    view->scrolling_ = scrollView->observeScrolling([raw = view.get()] { raw->scrollViewDidScroll(); });
    scrollView->addSubview(view);
    return view.get();
}

void LoadMoreView::setEnabled(bool enabled) {
    enabled_ = enabled;
    setHidden(!enabled);
    if (!enabled) {
        state_ = State::Stopped;
    }
}

void LoadMoreView::scrollViewDidScroll() {
    setFrame(CGRectMake(0, scrollView_->contentSize().height, scrollView_->bounds().size.width, kHeight));
    const double end = scrollView_->contentSize().height - scrollView_->bounds().size.height;
    const double offset = scrollView_->contentOffset().y;
    // Only a finger's drag past the end starts loading; a short list is past its end as soon
    // as it is dragged up at all.
    if (!enabled_ || state_ == State::Loading || !scrollView_->isDragging() || offset <= 0 || offset < end) {
        return;
    }
    state_ = State::Loading;
    if (handler_) {
        const ActionHandler handler = handler_;
        handler();
    }
}

}  // namespace quelto
