#pragma once
// A picture inside styled text, drawn in place of its character (U+FFFC). Its bounds give its
// size and, in their y, how far its bottom sits above the baseline (negative: below it); empty
// bounds take the picture's own size on the baseline.

#include <memory>
#include <string>

#include "ui/CGGeometry.h"

namespace quelto {

class UIImage;

class NSTextAttachment {
public:
    std::shared_ptr<UIImage> image;
    CGRect bounds = CGRectZero;
    // What the screen reader says of the picture (a web page's alt text); empty: nothing.
    std::string accessibilityLabel;

    // The rectangle the picture takes, relative to the baseline (y upwards).
    CGRect effectiveBounds() const;
};

// The character an attachment stands on.
inline constexpr char16_t NSAttachmentCharacter = 0xFFFC;

}  // namespace quelto
