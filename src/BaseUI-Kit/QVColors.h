#pragma once
// The app's own colours that several screens share, named once.

#include "ui/UIColor.h"

namespace quelto::QVColors {

// The navigation bar, links and selected tab titles.
inline constexpr UIColor kAppGreen = UIColor::fromRGB(46, 183, 144);
// Placeholders, hints and buttons whose action is not yet possible.
inline constexpr UIColor kLightGrey = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
// Section titles, index letters and outlines.
inline constexpr UIColor kDarkGrey = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);
// Buttons that act (join, send, set) and their pressed look.
inline constexpr UIColor kOrangeRed = UIColor::fromRGB(241, 122, 93);
inline constexpr UIColor kOrangeRedPressed = UIColor::fromRGB(239, 102, 72);
// Names and row texts; the grey of pages and search strips.
inline constexpr UIColor kTextGrey = UIColor::fromRGB(50, 50, 50);
inline constexpr UIColor kPageGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace quelto::QVColors
