#pragma once
// The look the profile screens share with the settings screens: a light page under the app's
// green title bar with a back button, a text button at the bar's right, white rows with a
// light-grey bottom line and the disclosure arrow.

#include <functional>
#include <memory>
#include <string>

#include "ui/CGGeometry.h"
#include "ui/UIColor.h"

namespace quelto {

class QVBtn;
class QVViewController;
class UIImageView;
class UILabel;
class UINavigationBar;
class UIView;

class SettingsPage {
public:
    static constexpr UIColor kPageColor = UIColor::fromRGB(248, 249, 251);
    static constexpr UIColor kLineColor = UIColor::fromRGB(199, 199, 204);
    static constexpr double kBarHeight = 64;
    static constexpr double kRowHeight = 46;
    static constexpr double kRowInset = 16;

    // The page colour, and the bar titled with the text of `titleKey` whose back button runs
    // the screen's cancelAction.
    static UINavigationBar* setUpPage(QVViewController& screen, const std::string& titleKey);
    // A white-titled text button at the bar's right, 54 x 40 pt, 6 pt from its edge.
    static std::shared_ptr<QVBtn> insertBarButton(UINavigationBar& bar, const std::string& titleKey);
    // A white row at `frame` with `text` at its left and a light-grey bottom line; a tap on it
    // runs `tapped` when given.
    static std::shared_ptr<UIView> insertRow(UIView& parent, CGRect frame, const std::string& text,
                                             std::function<void()> tapped = {});
    // The row's text label.
    static UILabel* rowLabel(UIView& row);
    // The disclosure arrow, 33 x 43 pt, at the right of `row`, centred on its height.
    static std::shared_ptr<UIImageView> insertDetailArrow(UIView& row);
};

}  // namespace quelto
