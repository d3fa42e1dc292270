#include "services/ALAssetRepresentation.h"

#include <optional>
#include <system_error>

#include "ui/ImageCodec.h"

namespace quelto {

ALAssetRepresentation::ALAssetRepresentation(std::filesystem::path file, std::string url)
    : file_(std::move(file)), url_(std::move(url)) {}

std::shared_ptr<UIImage> ALAssetRepresentation::fullResolutionImage() const {
    std::optional<Bitmap> stored = ImageCodec::decodeFile(file_);
    if (!stored || stored->empty()) {
        return nullptr;
    }
    return std::make_shared<UIImage>(std::move(*stored));
}

CGSize ALAssetRepresentation::dimensions() const {
    const std::optional<std::vector<std::uint8_t>> contents = fileData();
    const std::optional<ImageCodec::Dimensions> sizes = contents ? ImageCodec::dimensions(*contents) : std::nullopt;
    return sizes ? CGSize{static_cast<double>(sizes->decoded.first), static_cast<double>(sizes->decoded.second)}
                 : CGSize{};
}

ALAssetOrientation ALAssetRepresentation::orientation() const {
    return recordedOrientation().value_or(UIImageOrientation::Up);
}

std::optional<std::vector<std::uint8_t>> ALAssetRepresentation::fileData() const { return ImageCodec::readFile(file_); }

std::optional<ALAssetOrientation> ALAssetRepresentation::recordedOrientation() const {
    const std::optional<std::vector<std::uint8_t>> contents = fileData();
    const std::optional<int> exif = contents ? ImageCodec::exifOrientation(*contents) : std::nullopt;
    if (!exif) {
        return std::nullopt;
    }
    return UIImage::orientationFromExif(*exif);
}

std::int64_t ALAssetRepresentation::size() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file_, error);
    return error ? 0 : static_cast<std::int64_t>(bytes);
}

}  // namespace quelto
