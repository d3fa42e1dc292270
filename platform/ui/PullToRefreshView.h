#pragma once
// Pull-to-refresh for a scroll view (a published component): a view above the content with a
// title for each state and an arrow that turns into a spinner while loading. A finger's drag
// that pulls the content down past the trigger distance below its top, then lets go, starts
// loading and calls the handler (the view follows the scroll view's offset as it changes);
// triggerRefresh does the same from code. The owner stops it when its request has ended.
//
// The scroll view owns the pull view; the handler is the owner's and should hold it weakly.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/ObserverToken.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

namespace quelto {

class UIScrollView;

class PullToRefreshView : public UIView {
public:
    enum class State { Stopped, Triggered, Loading };
    using ActionHandler = std::function<void()>;
    static constexpr double kTriggerDistance = 60;

    explicit PullToRefreshView(CGRect frame);

    // A new pull view above the content of `scrollView`, which keeps it.
    static PullToRefreshView* attach(UIScrollView* scrollView, ActionHandler handler);

    State state() const { return state_; }
    bool isAnimating() const { return state_ == State::Loading; }
    void setTitle(std::string title, State state);
    std::string titleForState(State state) const;
    // The title on show.
    const std::string& currentTitle() const { return titleLabel_->text(); }
    UIColor textColor() const { return titleLabel_->textColor(); }
    void setTextColor(const UIColor& color) { titleLabel_->setTextColor(color); }
    std::optional<UIColor> arrowColor() const { return arrowView_->backgroundColor(); }
    void setArrowColor(const UIColor& color) { arrowView_->setBackgroundColor(color); }

    // Loading from code, as if the user had pulled: the handler runs.
    void triggerRefresh();
    void stopAnimating();

private:
    void setState(State state);
    // While a finger drags, how far the content is pulled below its top arms or disarms the
    // refresh; once the finger is gone an armed refresh starts.
    void scrollViewDidScroll();

    UIScrollView* scrollView_ = nullptr;
    ActionHandler handler_;
    ObserverToken scrolling_;
    State state_ = State::Stopped;
    std::map<State, std::string> titles_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> arrowView_;
};

}  // namespace quelto
