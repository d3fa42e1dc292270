#pragma once
// The greys of the home tab's cards, named once.

#include "ui/UIColor.h"

namespace quelto::HomeCardColors {

inline constexpr UIColor kDarkGrey = UIColor::colorWithRed(0.56, 0.56, 0.58, 1);
inline constexpr UIColor kMidGrey = UIColor::colorWithRed(0.4, 0.4, 0.4, 1);
inline constexpr UIColor kTitleGrey = UIColor::fromRGB(50, 50, 50);
inline constexpr UIColor kPaleGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace quelto::HomeCardColors
