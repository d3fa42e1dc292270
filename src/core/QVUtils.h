#pragma once
// The app's utility functions: view builders, text measuring and limits, checks, formats.

#include <memory>

#include "ui/CGGeometry.h"

namespace quelto {

class UIImage;

class QVUtils {
public:
    // The image stretched to fill `size` points, at the screen's scale.
    static std::shared_ptr<UIImage> resizeImage(const std::shared_ptr<UIImage>& image, CGSize size);
};

}  // namespace quelto
