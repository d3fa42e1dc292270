#pragma once
// A picture's pixels standing upright, for code that draws them: copied and turned only when
// the picture is stored turned or mirrored.

#include "ui/Bitmap.h"

namespace quelto {

class UIImage;

class UprightPixels {
public:
    // `image` must outlive this object when it is stored upright.
    explicit UprightPixels(const UIImage& image);

    UprightPixels(const UprightPixels&) = delete;
    UprightPixels& operator=(const UprightPixels&) = delete;

    const Bitmap& get() const { return pixels_; }

private:
    Bitmap turned_;
    const Bitmap& pixels_;
};

}  // namespace quelto
