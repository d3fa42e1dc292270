#pragma once
// The header of a letter section in a people list: a 20-pt strip with the section's letter
// at x 6 in 14-pt dark grey. Main thread only.

#include <memory>
#include <string>

#include "ui/UIColor.h"

namespace quelto {

class UIView;

class LetterSectionHeader {
public:
    static constexpr double kHeight = 20;

    static std::shared_ptr<UIView> make(double width, const std::string& title, const UIColor& background);
};

}  // namespace quelto
