#pragma once
// The app's own colours that several screens share, named once.

#include "ui/UIColor.h"

namespace quelto::QVColors {

// The navigation bar, links and selected tab titles.
inline constexpr UIColor kAppGreen = UIColor::fromRGB(46, 183, 144);
// Placeholders, hints and buttons whose action is not yet possible.
inline constexpr UIColor kLightGrey = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);

}  // namespace quelto::QVColors
