/*
 * Keeps screens in two structures, a tree of containers with their children and a chain of
 * presentations, and sends the appearance calls as either one changes. Containers replace children
 * in two steps, setChildViewControllers and then releaseChildViewControllers, so a departing
 * screen can still reach its container in between. Presentation is recorded on the outermost
 * container, whichever screen was asked. Appearance changes come as begin and end pairs, passed on
 * to the screens childrenForAppearance names.
 */
#include "ui/UIViewController.h"

#include <algorithm>
#include <utility>

#include "foundation/Autorelease.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace quelto {

// The presented screen and the children may be held elsewhere and outlive this one, so their plain
// back pointers are cleared before they dangle.
UIViewController::~UIViewController() {
    if (presented_) {
        presented_->presenting_ = nullptr;
    }
    for (const auto& child : children_) {
        child->parent_ = nullptr;
        child->didMoveToParentViewController(nullptr);
    }
}

UIView* UIViewController::view() { return viewHolder().get(); }

const std::shared_ptr<UIView>& UIViewController::viewHolder() {
    if (!view_) {
        loadView();
        // An override of loadView may leave view_ unset; an empty view as large as the screen then
        // takes its place, so viewDidLoad can count on one.
        if (!view_) {
            view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
        }
        // view_ is set by now, so a call to view() from within viewDidLoad returns it instead of
        // loading again.
        viewDidLoad();
    }
    return view_;
}

void UIViewController::loadView() { view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds()); }

UINavigationController* UIViewController::navigationController() const {
    for (UIViewController* at = parent_; at; at = at->parent_) {
        if (auto* navigation = dynamic_cast<UINavigationController*>(at)) {
            return navigation;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::setChildViewControllers(
    std::vector<std::shared_ptr<UIViewController>> children) {
    std::vector<UIViewController*> joining;
    for (const auto& child : children) {
        // Children that stay, or only change places, already have this parent and hear neither the
        // will nor the did call.
        if (child->parent_ != this) {
            joining.push_back(child.get());
        }
    }
    // Every newcomer is asked before anything changes, so a refusal leaves the container as it was.
    for (UIViewController* child : joining) {
        child->willMoveToParentViewController(this);
    }
    // Those who left keep parent_ pointing here; releaseChildViewControllers cuts it later.
    std::vector<std::shared_ptr<UIViewController>> left;
    for (const auto& child : children_) {
        if (std::find(children.begin(), children.end(), child) == children.end()) {
            left.push_back(child);
        }
    }
    for (const auto& child : children) {
        child->parent_ = this;
    }
    children_ = std::move(children);
    for (UIViewController* child : joining) {
        child->didMoveToParentViewController(this);
    }
    return left;
}

void UIViewController::releaseChildViewControllers(std::vector<std::shared_ptr<UIViewController>> children) {
    for (auto& child : children) {
        // A child that was put back or joined another container since it left keeps its parent;
        // only one still linked here and absent from children_ is cut off.
        if (child->parent_ == this &&
            std::find(children_.begin(), children_.end(), child) == children_.end()) {
            child->parent_ = nullptr;
            child->didMoveToParentViewController(nullptr);
        }
        autorelease(std::move(child));
    }
}

std::vector<UIViewController*> UIViewController::childrenForAppearance() const {
    std::vector<UIViewController*> result;
    for (const auto& child : children_) {
        result.push_back(child.get());
    }
    return result;
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // Asking for the state already under way does nothing, so viewWillAppear is not heard twice. A
    // reversal halfway, such as disappearing while still Appearing, does go through.
    if (appearing == isAppearing()) {
        return;
    }
    // Kept for endAppearanceTransition, which has no argument for it.
    appearanceAnimated_ = animated;
    if (appearing) {
        // Loads the view now, so that viewDidLoad comes before viewWillAppear.
        view();
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    for (UIViewController* child : childrenForAppearance()) {
        child->beginAppearanceTransition(appearing, animated);
    }
}

void UIViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        // No begin came before this end, so the children are not told either.
        return;
    }
    for (UIViewController* child : childrenForAppearance()) {
        child->endAppearanceTransition();
    }
}

UIViewController* UIViewController::outermost() {
    UIViewController* at = this;
    while (at->parent_) {
        at = at->parent_;
    }
    return at;
}

const UIViewController* UIViewController::outermost() const {
    return const_cast<UIViewController*>(this)->outermost();
}

bool UIViewController::coversPresenter() const {
    return modalPresentationStyle != UIModalPresentationStyle::OverCurrentContext &&
           modalPresentationStyle != UIModalPresentationStyle::OverFullScreen &&
           modalPresentationStyle != UIModalPresentationStyle::Custom;
}

void UIViewController::takeViewOutOfWindow() {
    // The place is remembered weakly, so a covered screen does not keep a discarded superview
    // alive.
    if (UIView* place = isViewLoaded() ? view()->superview() : nullptr) {
        coveredViewPlace_ = place->weak_from_this();
        view()->removeFromSuperview();
    }
}

void UIViewController::putViewBackBelow(UIViewController* presented) {
    // The exchange empties the remembered place, so the view is put back at most once per
    // covering.
    std::shared_ptr<UIView> place = std::exchange(coveredViewPlace_, {}).lock();
    if (place) {
        place->insertSubviewBelowSubview(viewHolder(), presented->isViewLoaded() ? presented->view() : nullptr);
    }
}

UIViewController* UIViewController::presentedViewController() const { return outermost()->presented_.get(); }

UIViewController* UIViewController::presentingViewController() const { return outermost()->presenting_; }

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion) {
    UIViewController* host = outermost();
    if (!controller || host->presented_ || controller->presenting_ || controller->parent_) {
        return;  // the platform refuses a second presentation from the same screen
    }
    host->presented_ = controller;
    controller->presenting_ = host;
    // Read before any transition starts: once the host begins to disappear, isAppearing() would
    // answer false.
    const bool shown = host->isAppearing();
    const bool covers = controller->coversPresenter();
    UIWindow* window = host->isViewLoaded() ? host->view()->window() : nullptr;
    if (shown && covers) {
        host->beginAppearanceTransition(false, animated);
    }
    // Without a window the presentation is only recorded, and no view is added.
    if (window) {
        controller->view()->setFrame(window->bounds());
        window->addSubview(controller->viewHolder());
    }
    if (shown) {
        controller->beginAppearanceTransition(true, animated);
        controller->endAppearanceTransition();
    }
    if (window && covers) {
        host->takeViewOutOfWindow();
    }
    if (shown && covers) {
        host->endAppearanceTransition();
    }
    if (completion) {
        completion();
    }
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    UIViewController* host = outermost();
    if (!host->presented_) {
        // With nothing presented here, the request goes to the presenter, which dismisses this
        // screen. If there is no presenter either, the completion is not called.
        if (host->presenting_) {
            host->presenting_->dismissViewControllerAnimated(animated, std::move(completion));
        }
        return;
    }
    std::shared_ptr<UIViewController> leaving = host->presented_;
    // Screens presented on top of the leaving one go first, the topmost before the others, and
    // without animation.
    if (leaving->presented_) {
        leaving->dismissViewControllerAnimated(false);
    }
    // Read after the nested dismissal, because uncovering the leaving screen may just have made it
    // appear again.
    const bool shown = leaving->isAppearing();
    const bool covers = leaving->coversPresenter();
    if (shown) {
        leaving->beginAppearanceTransition(false, animated);
    }
    // The presenter's view returns below the leaving view before that one is removed.
    host->putViewBackBelow(leaving.get());
    if (shown && covers) {
        host->beginAppearanceTransition(true, animated);
    }
    if (leaving->isViewLoaded()) {
        leaving->view()->removeFromSuperview();
    }
    // Both links are cut before the closing calls, so viewDidAppear or the completion can already
    // present another screen.
    host->presented_.reset();
    leaving->presenting_ = nullptr;
    if (shown) {
        leaving->endAppearanceTransition();
        if (covers) {
            host->endAppearanceTransition();
        }
    }
    autorelease(std::move(leaving));
    if (completion) {
        completion();
    }
}

}  // namespace quelto
