#pragma once
// The base of the settings-style screens: a light page under a SettingNavigationBar, with rows
// of the box-and-line layout arranged in groups. It gives every such screen the page colour,
// the standard row, the spacer between groups, the disclosure arrow and the confirmation sheet;
// each screen builds its content in setupUI, once, while its view loads.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UIColor.h"

namespace quelto {

class ActionSheet;
class MGLine;
class MGScrollView;
class SettingNavigationBar;
class UIImageView;

class BaseSetViewController : public QVViewController {
public:
    static constexpr UIColor kPageColor = UIColor::fromRGB(248, 249, 251);
    static constexpr UIColor kBorderColor = UIColor::fromRGB(199, 199, 204);
    static constexpr UIColor kRowTextColor = UIColor::fromRGB(50, 50, 50);
    static constexpr UIColor kAccentColor = UIColor::fromRGB(241, 122, 93);
    static constexpr double kSpacerHeight = 23;
    static constexpr double kRowHeight = 46;
    static constexpr double kBorderHeight = 0.5;

    void viewDidLoad() override;

    // A new disclosure arrow, 33 x 43 pt.
    static std::shared_ptr<UIImageView> getDetailImageView();
    // A spacer line between groups, as wide as the view.
    std::shared_ptr<MGLine> getFreeDetailLine();
    // The standard row: `text` on the left (none: only the arrow), the arrow on the right, a
    // light-grey bottom border; `block` runs on a tap (none: the row is inert).
    virtual std::shared_ptr<MGLine> getNormalMGLine(const std::optional<std::string>& text, std::function<void()> block);

    // Builds the screen's content; nothing in the base.
    virtual void setupUI() {}

    SettingNavigationBar* settingNavigationBar() const { return navigationBar_.get(); }
    // The confirmation sheet on show, if any.
    ActionSheet* confirmationSheet() const;

protected:
    std::shared_ptr<SettingNavigationBar> insertSettingNavigationBar(const std::string& title);
    // The page's scroller under the bar, bouncing vertically, added to the view.
    std::shared_ptr<MGScrollView> insertPageScroller();
    // A sheet titled `title` whose first button (`confirm`, white on the accent colour) runs
    // `confirmed` and whose second (`cancel`) only closes it; `cancelled` runs then.
    void showConfirmationSheet(const std::string& title, const std::string& confirm, const std::string& cancel,
                               std::function<void()> confirmed, std::function<void()> cancelled = {});
    // Pushes `screen` on this screen's stack, animated.
    void pushScreen(std::shared_ptr<UIViewController> screen);
    // A handler that runs `action` on this screen while it lives.
    template <class Screen>
    std::function<void()> weakAction(void (Screen::*action)()) {
        return [weak = std::weak_ptr<Screen>(std::static_pointer_cast<Screen>(shared_from_this())), action] {
            if (const auto self = weak.lock()) {
                ((*self).*action)();
            }
        };
    }

private:
    std::shared_ptr<SettingNavigationBar> navigationBar_;
    std::weak_ptr<ActionSheet> confirmationSheet_;
};

}  // namespace quelto
