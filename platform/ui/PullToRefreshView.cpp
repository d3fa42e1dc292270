/*
 * Follows the finger on a scroll view and starts the owner's refresh when a pull that went far
 * enough is let go. While dragging, each scroll event switches between stopped and triggered; the
 * first event without a drag after that turns triggered into loading. Scroll events are then
 * ignored until the owner calls stopAnimating.
 */
#include "ui/PullToRefreshView.h"

#include "ui/UIScrollView.h"

namespace quelto {

PullToRefreshView::PullToRefreshView(CGRect frame)
    : UIView(frame),
      titles_{{State::Stopped, "Pull to refresh..."}, {State::Triggered, "Release to refresh..."},
              {State::Loading, "Loading..."}},
      titleLabel_(std::make_shared<UILabel>(CGRectMake(60, 20, frame.size.width - 120, 20))),
      arrowView_(std::make_shared<UIView>(CGRectMake(30, 15, 12, 30))) {
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    titleLabel_->setTextColor(UIColor::darkGrayColor());
    arrowView_->setBackgroundColor(UIColor::grayColor());
    addSubview(titleLabel_);
    addSubview(arrowView_);
    setState(State::Stopped);
}

PullToRefreshView* PullToRefreshView::attach(UIScrollView* scrollView, ActionHandler handler) {
    if (!scrollView) {
        return nullptr;
    }
    // The negative origin puts the view just above the content, from y -60 to 0, so it comes into
    // sight only when the content is pulled down.
    auto view = std::make_shared<PullToRefreshView>(
        CGRectMake(0, -kTriggerDistance, scrollView->bounds().size.width, kTriggerDistance));
    view->scrollView_ = scrollView;
    view->handler_ = std::move(handler);
    // The scroll view owns the view, so the view outlives every call of this observer.
    view->scrolling_ = scrollView->observeScrolling([raw = view.get()] { raw->scrollViewDidScroll(); });
    scrollView->addSubview(view);
    return view.get();
}

void PullToRefreshView::setTitle(std::string title, State state) {
    titles_[state] = std::move(title);
    if (state == state_) {
        titleLabel_->setText(titles_[state]);
    }
}

std::string PullToRefreshView::titleForState(State state) const {
    const auto found = titles_.find(state);
    return found == titles_.end() ? std::string{} : found->second;
}

void PullToRefreshView::setState(State state) {
    state_ = state;
    titleLabel_->setText(titleForState(state));
    arrowView_->setHidden(state == State::Loading);
}

void PullToRefreshView::triggerRefresh() {
    if (state_ == State::Loading) {
        return;
    }
    // Set before the handler runs, so a handler that stops at once ends in Stopped and a nested
    // trigger is ignored.
    setState(State::Loading);
    if (handler_) {
        // The copy keeps the function alive during its own call, even if the member goes away
        // meanwhile.
        const ActionHandler handler = handler_;
        handler();
    }
}

void PullToRefreshView::stopAnimating() { setState(State::Stopped); }

void PullToRefreshView::scrollViewDidScroll() {
    if (state_ == State::Loading) {
        return;
    }
    if (!scrollView_->isDragging()) {
        if (state_ == State::Triggered) {
            triggerRefresh();
        }
        return;
    }
    // With a top inset of 64 the offset at rest is -64, which gives 0; an offset of -124 gives 60
    // and arms the refresh.
    const double pulled = -(scrollView_->contentOffset().y + scrollView_->contentInset().top);
    setState(pulled >= kTriggerDistance ? State::Triggered : State::Stopped);
}

}  // namespace quelto
