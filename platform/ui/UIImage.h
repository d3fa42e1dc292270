#pragma once
// A picture: decoded pixels with the scale they were made for, and the resource name it was
// loaded by, if any. Sizes are in points (pixels divided by the scale).

#include <filesystem>
#include <memory>
#include <string>

#include "ui/Bitmap.h"
#include "ui/CGGeometry.h"

namespace quelto {

class UIImage {
public:
    explicit UIImage(Bitmap bitmap, double scale = 1.0);

    // None when the file is missing or is not a picture.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::filesystem::path& path);

    CGSize size() const;
    double scale() const { return scale_; }
    const Bitmap& bitmap() const { return bitmap_; }

private:
    Bitmap bitmap_;
    double scale_;
};

}  // namespace quelto
