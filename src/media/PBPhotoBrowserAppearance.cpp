// The image browser's bars: its own black see-through navigation bar and the status bar's style
// while it shows. A browser pushed onto a stack that has its own bar look keeps that look and
// the back item of the screen below, and gives both back when it is popped.

#include <algorithm>

#include "foundation/LocalizedStringTable.h"
#include "media/PBPhotoBrowser.h"
#include "ui/UIDevice.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationController.h"

namespace quelto {

// Tells where the browser stands in its navigation stack, and saves, replaces and gives back the
// look of the navigation bar and the status bar. Standing first, or having no stack, leads to a
// Done button; standing higher leads to a back item on the screen below. A store has to come
// before the matching change, because it copies the bar's live values; a restore uses up the copy,
// so a second one leaves the bars alone.
bool PBPhotoBrowser::isFirstInNavigation() const {
    const UINavigationController* navigation = navigationController();
    return navigation && !navigation->viewControllers().empty() && navigation->viewControllers().front().get() == this;
}

// A popped screen still knows its stack while it disappears; the stack no longer holds it.
bool PBPhotoBrowser::hasLeftNavigation() const {
    const UINavigationController* navigation = navigationController();
    // Without a navigation controller there is no stack to have left, so the answer is the same as
    // for a browser still held.
    if (!navigation) {
        return false;
    }
    const auto stack = navigation->viewControllers();
    return std::none_of(stack.begin(), stack.end(), [this](const auto& held) { return held.get() == this; });
}

void PBPhotoBrowser::setupNavigationItems() {
    const UINavigationController* navigation = navigationController();
    // A browser outside any stack counts as a root one here: there is no screen below to go back
    // to, so it needs Done as well.
    if (!navigation || isFirstInNavigation()) {
        doneButton_ = std::make_shared<UIBarButtonItem>(NSLocalizedString("GLOBAL_DONE"), UIBarButtonItemStyle::Plain,
                                                        [this](UIBarButtonItem*) { doneButtonPressed(); });
        navigationItem().setRightBarButtonItem(doneButton_);
        return;
    }
    const auto stack = navigation->viewControllers();
    const auto self = std::find_if(stack.begin(), stack.end(), [this](const auto& held) { return held.get() == this; });
    // Past this check self - 1 is a valid element: in a stack of A, B and this browser, self is at
    // 2 and the screen below is B.
    if (self == stack.begin() || self == stack.end()) {
        return;
    }
    const std::shared_ptr<UIViewController>& below = *(self - 1);
    UINavigationItem& item = below->navigationItem();
    previousViewController_ = below;
    // May be null, when the screen below had no back item of its own; the null is then what gets
    // put back.
    previousViewControllerBackButton_ = item.backBarButtonItem;
    item.backBarButtonItem = std::make_shared<UIBarButtonItem>(
        item.backBarButtonItem ? item.backBarButtonItem->title() : item.title, UIBarButtonItemStyle::Plain, nullptr);
}

void PBPhotoBrowser::storePreviousNavigationBarLook(UINavigationController& navigation) {
    UINavigationBar& bar = navigation.navigationBar();
    previousNavBarLook_ = NavigationBarLook{
        .hidden = navigation.isNavigationBarHidden(),
        .translucent = bar.isTranslucent(),
        .style = bar.barStyle(),
        .tint = bar.tintColor(),
        .barTint = bar.barTintColor(),
        .background = bar.backgroundImageForBarMetrics(UIBarMetrics::Default),
        .landscapePhoneBackground = bar.backgroundImageForBarMetrics(UIBarMetrics::LandscapePhone),
    };
}

void PBPhotoBrowser::setBrowserNavigationBarLook(UINavigationController& navigation, bool animated) {
    navigation.setNavigationBarHidden(false, animated);
    UINavigationBar& bar = navigation.navigationBar();
    bar.setTintColor(UIColor::whiteColor());
    // A bar colour or background picture left by the opener would cover the black style, so both
    // are cleared, the picture for upright and sideways phones alike.
    bar.setBarTintColor(std::nullopt);
    bar.setShadowImage(nullptr);
    bar.setTranslucent(true);
    bar.setBarStyle(UIBarStyle::Black);
    bar.setBackgroundImage(nullptr, UIBarMetrics::Default);
    bar.setBackgroundImage(nullptr, UIBarMetrics::LandscapePhone);
}

void PBPhotoBrowser::restorePreviousNavigationBarLook(UINavigationController& navigation, bool animated) {
    if (previousNavBarLook_) {
        const NavigationBarLook& look = *previousNavBarLook_;
        UINavigationBar& bar = navigation.navigationBar();
        bar.setTintColor(look.tint);
        bar.setBarTintColor(look.barTint);
        bar.setTranslucent(look.translucent);
        bar.setBarStyle(look.style);
        bar.setBackgroundImage(look.background, UIBarMetrics::Default);
        bar.setBackgroundImage(look.landscapePhoneBackground, UIBarMetrics::LandscapePhone);
        navigation.setNavigationBarHidden(look.hidden, animated);
        // Comes last, as look refers into this optional. Emptying it marks the bar as given back.
        previousNavBarLook_.reset();
    }
    if (const auto below = previousViewController_.lock()) {
        below->navigationItem().backBarButtonItem = previousViewControllerBackButton_;
    }
    // Cleared even when the screen below is already gone, so that its old back item is not kept
    // alive.
    previousViewController_.reset();
    previousViewControllerBackButton_.reset();
}

// On a phone the browser shows the default status bar over its pictures.
void PBPhotoBrowser::storePreviousStatusBarStyle(bool animated) {
    // Other devices leave previousStatusBarStyle_ empty, which makes the restore do nothing there.
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Phone) {
        return;
    }
    UIApplication& application = UIApplication::sharedApplication();
    previousStatusBarStyle_ = application.statusBarStyle();
    application.setStatusBarStyle(UIStatusBarStyle::Default, animated);
}

void PBPhotoBrowser::restorePreviousStatusBarStyle(bool animated) {
    if (previousStatusBarStyle_) {
        UIApplication::sharedApplication().setStatusBarStyle(*previousStatusBarStyle_, animated);
        previousStatusBarStyle_.reset();
    }
}

}  // namespace quelto
