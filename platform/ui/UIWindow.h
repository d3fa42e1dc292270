#pragma once
// The app's window: the root of the view tree that is on screen. It shows its root screen's
// view and, above it, the views of presented screens. Made key and visible, it starts its root
// screen's appearance; one window of the application context is the key window.

#include <memory>

#include "ui/UIView.h"
#include "ui/UIViewController.h"

namespace quelto {

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame = CGRectZero);
    ~UIWindow() override;

    UIViewController* rootViewController() const { return rootViewController_.get(); }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    void makeKeyAndVisible();
    bool isKeyWindow() const { return keyWindow() == this; }
    static UIWindow* keyWindow();

private:
    UIWindow* asWindow() override { return this; }
    std::shared_ptr<UIViewController> rootViewController_;
};

}  // namespace quelto
