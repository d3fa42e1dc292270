#pragma once
// A screen. Its view is made on first use (loadView, then viewDidLoad). While its container or
// window shows it, it hears the appearance calls in the platform's order: viewWillAppear,
// viewDidAppear, viewWillDisappear, viewDidDisappear; a screen pushed on a stack hears its
// viewDidLoad, then the old top's viewWillDisappear, its own viewWillAppear, the old top's
// viewDidDisappear and its own viewDidAppear.
//
// Screens are held by shared_ptr: a container owns its children and a presenter the screen it
// presents; the back references (parent, presenter, navigation controller) are plain pointers.
// A screen that leaves a container is let go at the next turn of the run loop, so a screen may
// pop or dismiss itself from its own method. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/UINavigationItem.h"
#include "ui/UIView.h"

namespace quelto {

class UINavigationController;

enum class UIModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext, Custom, OverFullScreen, OverCurrentContext };
enum class UIModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };

class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController() = default;
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // The view, loaded on first use.
    UIView* view();
    const std::shared_ptr<UIView>& viewHolder();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<UIView> view) { view_ = std::move(view); }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void didReceiveMemoryWarning() {}
    // A container tells a screen before it takes it in (which the screen may refuse by
    // throwing; nothing has changed then), and after it took it in or let it go (null).
    virtual void willMoveToParentViewController(UIViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(UIViewController* /*parent*/) {}

    // Between viewWillAppear and viewWillDisappear.
    bool isAppearing() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }

    const std::string& title() const { return navigationItem_.title; }
    void setTitle(std::string title) { navigationItem_.title = std::move(title); }
    UINavigationItem& navigationItem() { return navigationItem_; }

    UIViewController* parentViewController() const { return parent_; }
    // The nearest navigation controller above this screen.
    UINavigationController* navigationController() const;
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }

    // Presentation belongs to the outermost container of a screen, as on the platform. A
    // presentation that covers the presenter (full screen, page or form sheet, current context)
    // makes it disappear and takes its view out of the window; dismissal puts the view back and
    // makes it appear again.
    void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen presents, or this screen when it is presented.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    UIViewController* presentedViewController() const;
    UIViewController* presentingViewController() const;

    // Whether its presentation covers the presenter (the styles that are not "over" it).
    bool coversPresenter() const;

    UIModalPresentationStyle modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle modalTransitionStyle = UIModalTransitionStyle::CoverVertical;
    bool automaticallyAdjustsScrollViewInsets = true;
    bool hidesBottomBarWhenPushed = false;

    // The platform's appearance calls, for containers and windows.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

protected:
    // Makes `children` this container's children, in order, and returns the children that
    // left. Those still answer to this container until they are released.
    std::vector<std::shared_ptr<UIViewController>> setChildViewControllers(
        std::vector<std::shared_ptr<UIViewController>> children);
    // Cuts the link of children that left; they go at the next turn of the run loop.
    void releaseChildViewControllers(std::vector<std::shared_ptr<UIViewController>> children);
    // The children that hear this screen's appearance calls; all children by default.
    virtual std::vector<UIViewController*> childrenForAppearance() const;

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    UIViewController* outermost();
    const UIViewController* outermost() const;
    // A screen covered by a full-screen presentation leaves the window until it is dismissed.
    void takeViewOutOfWindow();
    void putViewBackBelow(UIViewController* presented);

    std::shared_ptr<UIView> view_;
    UINavigationItem navigationItem_;
    UIViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::shared_ptr<UIViewController> presented_;
    UIViewController* presenting_ = nullptr;
    std::weak_ptr<UIView> coveredViewPlace_;  // where the view was before a presentation covered it
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
};

}  // namespace quelto
