#include "services/ALAssetRepresentation.h"

#include <optional>
#include <system_error>

#include "foundation/FileManager.h"
#include "ui/ImageCodec.h"

namespace quelto {

namespace {

// Exif numbers the orientations 1 to 8.
ALAssetOrientation fromExif(int value) {
    static constexpr ALAssetOrientation kOrientations[] = {
        UIImageOrientation::Up,           UIImageOrientation::UpMirrored, UIImageOrientation::Down,
        UIImageOrientation::DownMirrored, UIImageOrientation::LeftMirrored, UIImageOrientation::Right,
        UIImageOrientation::RightMirrored, UIImageOrientation::Left,
    };
    return kOrientations[value - 1];
}

}  // namespace

ALAssetRepresentation::ALAssetRepresentation(std::filesystem::path file, std::string url)
    : file_(std::move(file)), url_(std::move(url)) {}

std::shared_ptr<UIImage> ALAssetRepresentation::fullResolutionImage() const {
    return UIImage::imageWithContentsOfFile(file_);
}

ALAssetOrientation ALAssetRepresentation::orientation() const {
    return recordedOrientation().value_or(UIImageOrientation::Up);
}

std::optional<ALAssetOrientation> ALAssetRepresentation::recordedOrientation() const {
    const std::optional<std::string> contents = FileManager::readFile(file_);
    if (!contents) {
        return std::nullopt;
    }
    const std::optional<int> exif = ImageCodec::exifOrientation(std::vector<std::uint8_t>(contents->begin(), contents->end()));
    if (!exif) {
        return std::nullopt;
    }
    return fromExif(*exif);
}

std::int64_t ALAssetRepresentation::size() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file_, error);
    return error ? 0 : static_cast<std::int64_t>(bytes);
}

}  // namespace quelto
