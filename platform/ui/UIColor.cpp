/*
 * Turns a colour into four bytes, clamping each component and rounding to nearest, so 0.5 becomes
 * 128.
 */
#include "ui/UIColor.h"

#include <algorithm>
#include <cmath>

namespace quelto {

void UIColor::toRGBA8(std::uint8_t out[4]) const {
    const double components[4] = {red_, green_, blue_, alpha_};
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(components[i], 0.0, 1.0) * 255));
    }
}

}  // namespace quelto
