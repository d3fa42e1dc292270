/*
 * Turns one picture file into images, sizes and metadata on request, keeping just the path and
 * address between calls. Full-resolution decoding hands the stored pixels over unturned, while the
 * screen and thumbnail sizes share one path: read the bytes, take the stored dimensions, work out
 * a scale, decode, resize if needed, then turn upright. Because the file is read on each call, a
 * failed read or decode shows up as a null image, a zero size or an absent orientation.
 */
#include "services/ALAssetRepresentation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "foundation/OutOfMemory.h"
#include "ui/ImageCodec.h"
#include "ui/UIScreen.h"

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

// Sorting the screen's sides into long and short makes the fit independent of how the screen is
// held: 320 by 480 points at scale 2 gives a long side of 960 pixels and a short side of 640.
std::shared_ptr<UIImage> ALAssetRepresentation::fullScreenImage() const {
    const UIScreen& screen = UIScreen::mainScreen();
    const CGSize points = screen.bounds().size;
    const double longSide = std::max(points.width, points.height) * screen.scale();
    const double shortSide = std::min(points.width, points.height) * screen.scale();
    return uprightImageFitting(longSide, shortSide);
}

std::shared_ptr<UIImage> ALAssetRepresentation::uprightImageFitting(double longSide, double shortSide) const {
    return noneWhenOutOfMemory([&]() -> std::shared_ptr<UIImage> {
        const std::optional<std::vector<std::uint8_t>> data = fileData();
        const std::optional<ImageCodec::Dimensions> sizes = data ? ImageCodec::dimensions(*data) : std::nullopt;
        if (!sizes) {
            return nullptr;
        }
        // Long and short sides do not change with a quarter turn: the stored sides give the scale.
        const auto [storedWidth, storedHeight] = sizes->decoded;
        // The 1.0 prevents enlarging, and the tighter of the two limits wins. A 4000 by 3000
        // picture in a 256 by 256 box has ratios of 0.064 and about 0.085, so 0.064 is used and
        // the result is 256 by 192.
        const double scale = std::min({1.0, longSide / std::max(storedWidth, storedHeight),
                                       shortSide / std::min(storedWidth, storedHeight)});
        // Very narrow pictures could round to nothing: 10000 by 10 at a scale of 0.0256 gives a
        // height of 0.256, which rounds to 0 and is raised to 1.
        const int width = std::max(1, static_cast<int>(std::lround(storedWidth * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(storedHeight * scale)));
        std::optional<Bitmap> pixels = ImageCodec::decodeJPEGCovering(*data, width, height);
        // Data for which the reduced decode gives nothing is decoded at full size; the resize
        // below then brings it to the target.
        if (!pixels) {
            pixels = ImageCodec::decode(*data);
        }
        if (!pixels || pixels->empty()) {
            return nullptr;
        }
        if (pixels->width() != width || pixels->height() != height) {
            pixels = pixels->resized(width, height);
        }
        // A file without an orientation tag counts as EXIF value 1, which means already upright.
        // Turning comes after shrinking, so it handles just the reduced pixels, and width and
        // height above stay in stored terms.
        const UIImageOrientation orientation =
            UIImage::orientationFromExif(ImageCodec::exifOrientation(*data).value_or(1));
        return std::make_shared<UIImage>(UIImage(std::move(*pixels), 1.0, orientation).uprightBitmap());
    });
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

// Keeps "nothing recorded" apart from "recorded as upright", a difference that orientation()
// removes by substituting Up.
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
    // The overload taking an error code reports a missing file through `error` instead of
    // throwing, and that becomes a size of 0.
    const auto bytes = std::filesystem::file_size(file_, error);
    return error ? 0 : static_cast<std::int64_t>(bytes);
}

}  // namespace quelto
