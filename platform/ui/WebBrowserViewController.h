#pragma once
// The in-app web browser (a published component), as far as the app asks of it: a screen that
// is told which address to show, with the bar's colour, the tint of its controls and whether
// it offers its action button. It fetches nothing: it shows the address it was given, which
// tests and the screen outline read. It shows its navigation bar while on top. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "ui/UIColor.h"
#include "ui/UIViewController.h"

namespace quelto {

class UILabel;

class WebBrowserViewController : public UIViewController {
public:
    WebBrowserViewController() = default;

    void loadURL(std::string url);
    // The address asked for last, if any.
    const std::optional<std::string>& URL() const { return url_; }

    bool showsActionButton() const { return showsActionButton_; }
    void setShowsActionButton(bool shows) { showsActionButton_ = shows; }
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color) { tintColor_ = color; }
    const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color) { barTintColor_ = color; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void showAddress();

    std::optional<std::string> url_;
    bool showsActionButton_ = true;
    std::optional<UIColor> tintColor_;
    std::optional<UIColor> barTintColor_;
    std::shared_ptr<UILabel> addressLabel_;
};

}  // namespace quelto
