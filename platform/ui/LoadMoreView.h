#pragma once
// Load-more for a scroll view (a published component): a view under the content that starts
// loading and calls its handler when a drag takes the content to its end (or, for content
// shorter than the view, up at all) while it is enabled.
// The owner stops it when its request has ended, and disables it on the last page.
//
// The scroll view owns the view; the handler is the owner's and should hold it weakly.

#include <functional>
#include <memory>

#include "foundation/ObserverToken.h"
#include "ui/UIView.h"

namespace quelto {

class UIScrollView;

class LoadMoreView : public UIView {
public:
    enum class State { Stopped, Loading };
    using ActionHandler = std::function<void()>;
    static constexpr double kHeight = 60;

    explicit LoadMoreView(CGRect frame) : UIView(frame) {}

    // A new load-more view under the content of `scrollView`, which keeps it; enabled.
    static LoadMoreView* attach(UIScrollView* scrollView, ActionHandler handler);

    bool isEnabled() const { return enabled_; }
    // A disabled view is hidden and never calls its handler.
    void setEnabled(bool enabled);
    State state() const { return state_; }
    bool isAnimating() const { return state_ == State::Loading; }

    void stopAnimating() { state_ = State::Stopped; }

private:
    void scrollViewDidScroll();

    UIScrollView* scrollView_ = nullptr;
    ActionHandler handler_;
    ObserverToken scrolling_;
    State state_ = State::Stopped;
    bool enabled_ = true;
};

}  // namespace quelto
