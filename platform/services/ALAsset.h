#pragma once
// One picture of the photo album, as the library hands it out.

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "services/ALAssetRepresentation.h"

namespace quelto {

// The properties an asset answers: its orientation (an ALAssetOrientation, absent when the
// picture records none) and its address (a std::string).
inline constexpr std::string_view ALAssetPropertyOrientation = "ALAssetPropertyOrientation";
inline constexpr std::string_view ALAssetPropertyAssetURL = "ALAssetPropertyAssetURL";

class ALAsset {
public:
    ALAsset(std::filesystem::path file, std::string url);

    // Empty when the property is unknown or absent.
    std::any valueForProperty(std::string_view property) const;
    const ALAssetRepresentation& defaultRepresentation() const { return representation_; }
    // The picture upright, fitted inside 256 by 256 pixels with its proportions kept.
    std::shared_ptr<UIImage> aspectRatioThumbnail() const;

private:
    ALAssetRepresentation representation_;
};

}  // namespace quelto
