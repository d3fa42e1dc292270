#include "services/ALAsset.h"

#include <algorithm>
#include <cmath>

#include "foundation/OutOfMemory.h"

namespace quelto {

namespace {

constexpr double kThumbnailSide = 256;

}  // namespace

ALAsset::ALAsset(std::filesystem::path file, std::string url) : representation_(std::move(file), std::move(url)) {}

std::any ALAsset::valueForProperty(std::string_view property) const {
    if (property == ALAssetPropertyAssetURL) {
        return representation_.url();
    }
    if (property == ALAssetPropertyOrientation) {
        if (auto orientation = representation_.recordedOrientation()) {
            return *orientation;
        }
    }
    return {};
}

std::shared_ptr<UIImage> ALAsset::aspectRatioThumbnail() const {
    return noneWhenOutOfMemory([this]() -> std::shared_ptr<UIImage> {
        std::shared_ptr<UIImage> stored = representation_.fullResolutionImage();
        if (!stored) {
            return nullptr;
        }
        const Bitmap upright = UIImage(stored->bitmap(), 1.0, representation_.orientation()).uprightBitmap();
        const double scale = std::min(1.0, kThumbnailSide / std::max(upright.width(), upright.height()));
        const int width = std::max(1, static_cast<int>(std::lround(upright.width() * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(upright.height() * scale)));
        return std::make_shared<UIImage>(upright.resized(width, height));
    });
}

}  // namespace quelto
