#pragma once
// The colours the vote and activity cards share.

#include "ui/UIColor.h"

namespace quelto::QVCardStyle {

inline constexpr UIColor kTextColor = UIColor::fromRGB(50, 50, 50);
// Separators, grid lines and row borders.
inline constexpr UIColor kLineColor = UIColor::fromRGB(221, 221, 221);

}  // namespace quelto::QVCardStyle
