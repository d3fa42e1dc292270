/*
 * Answers questions about one album picture by passing them to the representation it holds; no
 * pixels are kept, so orientation and thumbnail requests read the file again.
 */
#include "services/ALAsset.h"

namespace quelto {

namespace {

constexpr double kThumbnailSide = 256;

}  // namespace

ALAsset::ALAsset(std::filesystem::path file, std::string url) : representation_(std::move(file), std::move(url)) {}

std::any ALAsset::valueForProperty(std::string_view property) const {
    if (property == ALAssetPropertyAssetURL) {
        return representation_.url();
    }
    // A picture with no recorded orientation falls through to the empty answer, which keeps it
    // distinct from one recorded as upright.
    if (property == ALAssetPropertyOrientation) {
        if (auto orientation = representation_.recordedOrientation()) {
            return *orientation;
        }
    }
    return {};
}

std::shared_ptr<UIImage> ALAsset::aspectRatioThumbnail() const {
    return representation_.uprightImageFitting(kThumbnailSide, kThumbnailSide);
}

}  // namespace quelto
