#include "core/QVUtils.h"

#include <cmath>

#include "ui/UIImage.h"
#include "ui/UIScreen.h"

namespace quelto {

std::shared_ptr<UIImage> QVUtils::resizeImage(const std::shared_ptr<UIImage>& image, CGSize size) {
    if (!image || size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    const double scale = UIScreen::mainScreen().scale();
    const int width = static_cast<int>(std::lround(size.width * scale));
    const int height = static_cast<int>(std::lround(size.height * scale));
    return std::make_shared<UIImage>(image->bitmap().resized(width, height), scale);
}

}  // namespace quelto
