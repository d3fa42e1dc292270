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
    auto view = std::make_shared<PullToRefreshView>(
        CGRectMake(0, -kTriggerDistance, scrollView->bounds().size.width, kTriggerDistance));
    view->handler_ = std::move(handler);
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
    setState(State::Loading);
    if (handler_) {
        const ActionHandler handler = handler_;
        handler();
    }
}

void PullToRefreshView::stopAnimating() { setState(State::Stopped); }

bool PullToRefreshView::scrolls() const {
    const auto* scrollView = dynamic_cast<const UIScrollView*>(superview());
    return scrollView && scrollView->isScrollEnabled() && scrollView->isUserInteractionEnabled();
}

bool PullToRefreshView::pullTo(double distance) {
    if (state_ == State::Loading || !scrolls()) {
        return false;
    }
    setState(distance >= kTriggerDistance ? State::Triggered : State::Stopped);
    return true;
}

bool PullToRefreshView::release() {
    if (state_ != State::Triggered) {
        return false;
    }
    triggerRefresh();
    return true;
}

}  // namespace quelto
