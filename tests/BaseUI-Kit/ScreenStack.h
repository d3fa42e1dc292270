#pragma once
// A key window showing a navigation stack, for tests of screens.

#include <memory>

#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace quelto::testing {

struct ScreenStack {
    explicit ScreenStack(std::shared_ptr<UIViewController> root)
        : window(std::make_shared<UIWindow>(UIScreen::mainScreen().bounds())),
          stack(std::make_shared<UINavigationController>(std::move(root))) {
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> stack;
};

}  // namespace quelto::testing
