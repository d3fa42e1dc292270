#pragma once
// The title bar of the settings-style screens: the app's opaque green bar with a centred bold
// white title below the status bar and a back button that pops the screen owning the bar.

#include <memory>
#include <string>

#include "ui/UINavigationBar.h"

namespace quelto {

class QVBtn;
class UILabel;
class UIViewController;

class SettingNavigationBar : public UINavigationBar {
public:
    static constexpr double kBarHeight = 64;
    static constexpr double kStatusBarHeight = 24;

    explicit SettingNavigationBar(CGRect frame) : UINavigationBar(frame) {}

    // The bar over the top of `owner`'s view, titled `title` (none leaves it empty).
    static std::shared_ptr<SettingNavigationBar> insert(const std::string& title, UIViewController& owner);

    UILabel* titleLabel() const { return titleLabel_.get(); }
    QVBtn* backButton() const { return backButton_.get(); }
    // Pops the owning screen, animated.
    void retrunLastView();

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<QVBtn> backButton_;
    std::weak_ptr<UIViewController> owner_;
};

}  // namespace quelto
