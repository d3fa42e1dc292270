#pragma once
// A stack of screens with a navigation bar. The top screen's view fills the stack's view;
// while the stack is on show, every change of its top screen runs the appearance calls of the
// leaving and the arriving screen. Screens popped off are returned and otherwise go at the
// next turn of the run loop.

#include <memory>
#include <vector>

#include "ui/UINavigationBar.h"
#include "ui/UIViewController.h"

namespace quelto {

class UINavigationController : public UIViewController {
public:
    explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController = nullptr);

    std::vector<std::shared_ptr<UIViewController>> viewControllers() const { return childViewControllers(); }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
    void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToViewController(UIViewController* controller, bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);

    UIViewController* topViewController() const;
    // The screen presented over the top screen, if any, else the top screen.
    UIViewController* visibleViewController() const;

    UINavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

    void loadView() override;

protected:
    std::vector<UIViewController*> childrenForAppearance() const override;

private:
    // Makes `stack` the children, moving from the current top screen to the new one.
    std::vector<std::shared_ptr<UIViewController>> replaceStack(std::vector<std::shared_ptr<UIViewController>> stack,
                                                                bool animated);
    void showTopView();
    // Gives the bar the items of the top screen and of the one under it.
    void showBarItems();

    std::shared_ptr<UINavigationBar> navigationBar_;
    bool navigationBarHidden_ = false;
};

}  // namespace quelto
