#pragma once
// An album picture's file as the library describes it: the full-resolution pixels as stored,
// the scale, the orientation recorded with them, the size of the file and the asset's address.
// The file is read when asked, so a picture removed meanwhile gives none.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/UIImage.h"

namespace quelto {

using ALAssetOrientation = UIImageOrientation;

class ALAssetRepresentation {
public:
    ALAssetRepresentation(std::filesystem::path file, std::string url);

    // The pixels as stored, not yet turned upright.
    std::shared_ptr<UIImage> fullResolutionImage() const;
    // The picture upright, fitted inside the main screen's pixels turned either way, with its
    // proportions kept; a JPEG is decoded no larger than that needs.
    std::shared_ptr<UIImage> fullScreenImage() const;
    // The picture upright, its longer side at most `longSide` pixels and its shorter one at
    // most `shortSide`, with its proportions kept; never enlarged.
    std::shared_ptr<UIImage> uprightImageFitting(double longSide, double shortSide) const;
    double scale() const { return 1.0; }
    ALAssetOrientation orientation() const;
    // The width and height of fullResolutionImage(), read from the file's header; zero when
    // the file is gone or not a picture.
    CGSize dimensions() const;
    // Bytes; 0 when the file is gone.
    std::int64_t size() const;
    // The file's bytes as stored; none when the file is gone.
    std::optional<std::vector<std::uint8_t>> fileData() const;
    const std::string& url() const { return url_; }

private:
    friend class ALAsset;
    // The orientation recorded in the file, if any.
    std::optional<ALAssetOrientation> recordedOrientation() const;

    std::filesystem::path file_;
    std::string url_;
};

}  // namespace quelto
