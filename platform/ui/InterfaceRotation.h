#pragma once
// The phone turning, as tests turn it: the interface follows into one of the four orientations.
// kWillRotateNotification is posted first, with the views still at their old size; then the
// status bar takes the orientation, the screen's bounds and the key window swap their sides
// when the turn goes between portrait and landscape, the screens on show (the key window's root
// screen and the screens presented over it) take the window's bounds, a navigation stack
// stretching its bar and its top screen with it, the window is laid out, and
// kDidRotateNotification is posted. Both carry the orientation turned to as their object.
// Turning to the present orientation does nothing. Main thread.

#include "foundation/NotificationCenter.h"
#include "services/UIApplication.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace quelto {

class InterfaceRotation {
public:
    static constexpr const char* kWillRotateNotification = "UIApplicationWillChangeStatusBarOrientationNotification";
    static constexpr const char* kDidRotateNotification = "UIApplicationDidChangeStatusBarOrientationNotification";

    static bool isLandscape(UIInterfaceOrientation orientation) {
        return orientation == UIInterfaceOrientation::LandscapeLeft ||
               orientation == UIInterfaceOrientation::LandscapeRight;
    }

    static void rotateTo(UIInterfaceOrientation orientation) {
        UIApplication& application = UIApplication::sharedApplication();
        const UIInterfaceOrientation from = application.statusBarOrientation();
        if (from == orientation) {
            return;
        }
        NotificationCenter::defaultCenter().post(Notification{kWillRotateNotification, orientation, nullptr, {}});
        application.setStatusBarOrientation(orientation);
        UIWindow* window = UIWindow::keyWindow();
        if (isLandscape(from) != isLandscape(orientation)) {
            UIScreen::mainScreen().setBounds(quarterTurned(UIScreen::mainScreen().bounds()));
            if (window) {
                window->setFrame(quarterTurned(window->frame()));
            }
        }
        if (window) {
            // The root screen and the chain of screens presented over it.
            for (UIViewController* screen = window->rootViewController(); screen;
                 screen = screen->presentedViewController()) {
                fitScreen(*screen, window->bounds());
            }
            window->layoutIfNeeded();
        }
        NotificationCenter::defaultCenter().post(Notification{kDidRotateNotification, orientation, nullptr, {}});
    }

private:
    static CGRect quarterTurned(CGRect rect) {
        return CGRectMake(rect.origin.x, rect.origin.y, rect.size.height, rect.size.width);
    }

    // A screen's view takes `bounds`; a navigation stack's bar and top screen follow its width.
    static void fitScreen(UIViewController& screen, CGRect bounds) {
        if (!screen.isViewLoaded()) {
            return;
        }
        screen.view()->setFrame(bounds);
        if (auto* stack = dynamic_cast<UINavigationController*>(&screen)) {
            CGRect bar = stack->navigationBar().frame();
            bar.size.width = bounds.size.width;
            stack->navigationBar().setFrame(bar);
            if (UIViewController* top = stack->topViewController(); top && top->isViewLoaded()) {
                top->view()->setFrame(CGRect{{}, bounds.size});
            }
        }
    }
};

}  // namespace quelto
