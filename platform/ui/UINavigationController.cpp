/*
 * Keeps a stack of screens as child view controllers, the last one on top, and puts the top one's
 * view beneath the navigation bar. Pushing, popping and setting each build the wanted stack as a
 * copy and hand it to replaceStack, which swaps it in, updates the bar's items, exchanges the
 * views and sends the appearance calls. The stack may change before this controller's view is
 * loaded; loadView then shows whichever screen is on top.
 */
#include "ui/UINavigationController.h"

#include <algorithm>

#include "ui/UIScreen.h"

namespace quelto {

// The bar is made here and not in loadView, so it can be styled and given its items before the
// view loads.
UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : navigationBar_(std::make_shared<UINavigationBar>()) {
    if (rootViewController) {
        setChildViewControllers({std::move(rootViewController)});
    }
    showBarItems();
}

void UINavigationController::showBarItems() {
    const auto stack = childViewControllers();
    // Counts down from the top: in a stack of three, 0 is index 2 and 1 is index 1. Past the
    // bottom it gives null, so a lone root leaves the bar without a back item.
    const auto itemOf = [&stack](std::size_t fromTop) {
        if (stack.size() <= fromTop) {
            return std::shared_ptr<const UINavigationItem>();
        }
        const std::shared_ptr<UIViewController>& screen = stack[stack.size() - 1 - fromTop];
        // Points at the item but shares ownership of the screen, so the bar's weak pointers expire
        // together with the screen.
        return std::shared_ptr<const UINavigationItem>(screen, &screen->navigationItem());
    };
    navigationBar_->setItems(itemOf(0), itemOf(1));
}

void UINavigationController::loadView() {
    const CGRect bounds = UIScreen::mainScreen().bounds();
    setView(std::make_shared<UIView>(bounds));
    navigationBar_->setFrame(CGRectMake(0, 20, bounds.size.width, 44));
    navigationBar_->setHidden(navigationBarHidden_);
    view()->addSubview(navigationBar_);
    // Must follow the adding of the bar, since the top view is inserted below it.
    showTopView();
}

UINavigationBar& UINavigationController::navigationBar() { return *navigationBar_; }

void UINavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    navigationBarHidden_ = hidden;
    navigationBar_->setHidden(hidden);
}

UIViewController* UINavigationController::topViewController() const {
    return childViewControllers().empty() ? nullptr : childViewControllers().back().get();
}

UIViewController* UINavigationController::visibleViewController() const {
    if (UIViewController* presented = presentedViewController()) {
        return presented;
    }
    return topViewController();
}

std::vector<UIViewController*> UINavigationController::childrenForAppearance() const {
    UIViewController* top = topViewController();
    return top ? std::vector<UIViewController*>{top} : std::vector<UIViewController*>{};
}

void UINavigationController::showTopView() {
    UIViewController* top = topViewController();
    if (!isViewLoaded() || !top) {
        return;
    }
    // A screen may push another as its view loads (the main screen pushes the login screen);
    // the nested change has then shown the new top, and this one must not cover it.
    top->view();
    if (top != topViewController()) {
        return;
    }
    // The screen fills the whole view and so reaches under the bar.
    top->view()->setFrame(view()->bounds());
    view()->insertSubviewBelowSubview(top->viewHolder(), navigationBar_.get());
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::replaceStack(
    std::vector<std::shared_ptr<UIViewController>> stack, bool animated) {
    const std::shared_ptr<UIViewController> oldTop =
        childViewControllers().empty() ? nullptr : childViewControllers().back();
    const std::shared_ptr<UIViewController> newTop = stack.empty() ? nullptr : stack.back();
    // Appearance calls go out only if the top changes: removing a screen from the middle of the
    // stack sends none.
    const bool onShow = isAppearing() && oldTop != newTop;
    std::vector<std::shared_ptr<UIViewController>> removed = setChildViewControllers(std::move(stack));
    showBarItems();
    if (onShow && newTop) {
        // Loads the new view before either screen gets its appearance calls.
        newTop->view();
    }
    if (onShow && oldTop) {
        oldTop->beginAppearanceTransition(false, animated);
    }
    if (onShow && newTop) {
        newTop->beginAppearanceTransition(true, animated);
    }
    // The loaded check keeps view() from loading a view just to remove it.
    if (oldTop && oldTop != newTop && oldTop->isViewLoaded()) {
        oldTop->view()->removeFromSuperview();
    }
    // Sits between the begin and end calls, so the views are exchanged before either screen is
    // told that the transition ended.
    showTopView();
    if (onShow && oldTop) {
        oldTop->endAppearanceTransition();
    }
    if (onShow && newTop) {
        newTop->endAppearanceTransition();
    }
    // Left until the old top has had its end call, as a popped top is among the removed screens.
    releaseChildViewControllers(removed);
    return removed;
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
    // The code that takes the stack reads through its entries without a null check.
    std::erase(controllers, nullptr);
    replaceStack(std::move(controllers), animated);
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller, bool animated) {
    // A controller that already has a parent is ignored, not taken away from it.
    if (!controller || controller->parentViewController()) {
        return;
    }
    std::vector<std::shared_ptr<UIViewController>> stack = viewControllers();
    stack.push_back(std::move(controller));
    replaceStack(std::move(stack), animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    std::vector<std::shared_ptr<UIViewController>> stack = viewControllers();
    // The root is not popped: with one screen or none the stack stays as it is.
    if (stack.size() < 2) {
        return nullptr;
    }
    stack.pop_back();
    std::vector<std::shared_ptr<UIViewController>> removed = replaceStack(std::move(stack), animated);
    return removed.empty() ? nullptr : removed.back();
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(UIViewController* controller,
                                                                                           bool animated) {
    std::vector<std::shared_ptr<UIViewController>> stack = viewControllers();
    const auto found = std::find_if(stack.begin(), stack.end(), [controller](const auto& held) { return held.get() == controller; });
    if (found == stack.end()) {
        return {};
    }
    // Going to B in A, B, C, D leaves A, B. If B is already on top nothing is erased, and
    // replaceStack gets the same stack back.
    stack.erase(found + 1, stack.end());
    return replaceStack(std::move(stack), animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    const auto stack = viewControllers();
    return stack.empty() ? std::vector<std::shared_ptr<UIViewController>>{} : popToViewController(stack.front().get(), animated);
}

}  // namespace quelto
