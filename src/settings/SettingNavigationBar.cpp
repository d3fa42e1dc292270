/*
 * Builds the bar, its title and back button in one call and attaches it to the owner's view, so
 * the owner's view must have its final width by then. A tap on the button goes to retrunLastView,
 * which finds the navigation controller through the owner.
 */
#include "settings/SettingNavigationBar.h"

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIViewController.h"

namespace quelto {

std::shared_ptr<SettingNavigationBar> SettingNavigationBar::insert(const std::string& title, UIViewController& owner) {
    UIView* parent = owner.view();
    auto bar = std::make_shared<SettingNavigationBar>(CGRectMake(0, 0, parent->frame().size.width, kBarHeight));
    bar->setBarTintColor(UIColor::fromRGB(46, 183, 144));
    bar->setTranslucent(false);
    // Held weakly because the owner's view holds the bar, and a strong pointer back would keep
    // both alive. The owner must already be managed by a shared_ptr, or this stays empty and the
    // back button does nothing.
    bar->owner_ = owner.weak_from_this();
    const double width = bar->frame().size.width;
    // The title gets the 64 - 24 = 40 points under the status bar.
    bar->titleLabel_ = QVUtils::insertLabel(CGRectMake(0, kStatusBarHeight, width, kBarHeight - kStatusBarHeight),
                                            title, bar.get());
    bar->titleLabel_->setFont(UIFont::boldSystemFontOfSize(18));
    bar->titleLabel_->setTextColor(UIColor::whiteColor());
    bar->titleLabel_->setTextAlignment(NSTextAlignment::Center);
    bar->titleLabel_->setAccessibilityTraits(UIAccessibilityTraitHeader);
    bar->backButton_ = QVUtils::insertBackBtn(CGRectMake(0, kStatusBarHeight, 40, 40), bar.get());
    bar->backButton_->addTarget(bar.get(), &SettingNavigationBar::retrunLastView, UIControlEventTouchUpInside);
    parent->addSubview(bar);
    return bar;
}

void SettingNavigationBar::retrunLastView() {
    const std::shared_ptr<UIViewController> owner = owner_.lock();
    if (UINavigationController* navigation = owner ? owner->navigationController() : nullptr) {
        navigation->popViewControllerAnimated(true);
    }
}

}  // namespace quelto
