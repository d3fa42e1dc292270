/*
 * Keeps the root screen's appearance in step with whether the window is on show, and keeps one key
 * window per application context. A window starts hidden: setRootViewController then only places
 * the view, and makeKeyAndVisible sends the appearance calls. On a visible window a change of root
 * sends them at once, the old screen's before the new one's.
 */
#include "ui/UIWindow.h"

#include "foundation/AppContext.h"
#include "foundation/Autorelease.h"

namespace quelto {

namespace {

struct KeyWindowSlot {
    UIWindow* window = nullptr;
};

}  // namespace

UIWindow::UIWindow(CGRect frame) : UIView(frame) { setHidden(true); }

UIWindow::~UIWindow() {
    // A window may be destroyed when no context is current, so none is demanded here. Emptying the
    // slot keeps keyWindow() from returning a destroyed window.
    if (AppContext* context = AppContext::currentOrNull()) {
        auto& slot = context->shared<KeyWindowSlot>();
        if (slot.window == this) {
            slot.window = nullptr;
        }
    }
}

UIWindow* UIWindow::keyWindow() {
    AppContext* context = AppContext::currentOrNull();
    return context ? context->shared<KeyWindowSlot>().window : nullptr;
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (controller == rootViewController_) {
        return;
    }
    std::shared_ptr<UIViewController> old = std::move(rootViewController_);
    const bool onShow = !isHidden();
    if (old) {
        if (onShow) {
            old->beginAppearanceTransition(false, false);
        }
        if (old->isViewLoaded()) {
            old->view()->removeFromSuperview();
        }
        if (onShow) {
            old->endAppearanceTransition();
        }
        autorelease(std::move(old));
    }
    rootViewController_ = std::move(controller);
    if (!rootViewController_) {
        return;
    }
    rootViewController_->view()->setFrame(bounds());
    // Index 0 keeps the root view below the views of presented screens.
    insertSubview(rootViewController_->viewHolder(), 0);
    if (onShow) {
        rootViewController_->beginAppearanceTransition(true, false);
        rootViewController_->endAppearanceTransition();
    }
}

void UIWindow::makeKeyAndVisible() {
    AppContext::current().shared<KeyWindowSlot>().window = this;
    // A window already on show only becomes key; its root screen does not appear a second time.
    if (!isHidden()) {
        return;
    }
    setHidden(false);
    if (rootViewController_) {
        rootViewController_->beginAppearanceTransition(true, false);
        rootViewController_->endAppearanceTransition();
    }
    layoutIfNeeded();
}

}  // namespace quelto
