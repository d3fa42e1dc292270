/*
 * Loads, caches and orients pictures. File and named loading both go through imageWithData(),
 * which decodes the bytes and turns the Exif number into an orientation; the pixels stay as
 * stored, and size() and uprightBitmap() apply the orientation when asked. imageNamed() shares one
 * cache among threads behind a mutex. The resizable variants are copies, so a shared picture keeps
 * its own caps.
 */
#include "ui/UIImage.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "foundation/Bundle.h"
#include "ui/ImageCodec.h"

namespace quelto {

bool UIImage::isQuarterTurn(UIImageOrientation orientation) {
    switch (orientation) {
        case UIImageOrientation::Left:
        case UIImageOrientation::Right:
        case UIImageOrientation::LeftMirrored:
        case UIImageOrientation::RightMirrored:
            return true;
        default:
            return false;
    }
}

// `width` and `height` are the stored sides, not the upright ones. For Right with 4 by 3 stored
// pixels the upright picture is 3 by 4: its (0, 0) comes from stored (0, 2) and its (2, 3) from
// (3, 0).
std::pair<int, int> UIImage::storedPixel(UIImageOrientation orientation, int x, int y, int width, int height) {
    switch (orientation) {
        case UIImageOrientation::Up:
            return {x, y};
        case UIImageOrientation::Down:
            return {width - 1 - x, height - 1 - y};
        case UIImageOrientation::Left:  // stored turned a quarter clockwise
            return {width - 1 - y, x};
        case UIImageOrientation::Right:  // stored turned a quarter anticlockwise
            return {y, height - 1 - x};
        case UIImageOrientation::UpMirrored:
            return {width - 1 - x, y};
        case UIImageOrientation::DownMirrored:
            return {x, height - 1 - y};
        case UIImageOrientation::LeftMirrored:
            return {y, x};
        case UIImageOrientation::RightMirrored:
            return {width - 1 - y, height - 1 - x};
    }
    return {x, y};
}

// size() divides by the scale, so zero or a negative scale becomes 1.
UIImage::UIImage(Bitmap bitmap, double scale, UIImageOrientation orientation)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1.0), orientation_(orientation) {}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    // The pictures of each resources folder by the name as given. Screens ask for them for every
    // row they show, so a look-up neither builds a path nor reads the folder's name, unless the
    // folder changed since the last one.
    using Named = std::unordered_map<std::string, std::shared_ptr<UIImage>>;
    static std::mutex mutex;
    // Pictures of earlier folders stay here, so going back to a folder finds them again. `named`
    // points into this map, which is sound because an unordered_map keeps its elements in place
    // when it grows.
    static std::unordered_map<std::string, Named> byFolder;
    static std::string folderOfNamed;
    static Named* named = nullptr;
    static std::uint64_t folderChanges = 0;
    // Read before the path: if the folder changes in between, the older count is stored and the
    // next call looks the path up again.
    const std::uint64_t changes = Bundle::resourcePathChanges();
    // Held through reading and decoding too, so two threads asking for the same new name decode it
    // once.
    std::lock_guard lock(mutex);
    if (!named || changes != folderChanges) {
        folderOfNamed = Bundle::resourcePath().native();
        named = &byFolder[folderOfNamed];
        folderChanges = changes;
    }
    // A reference to the cache slot, created null for a new name; assigning to `image` below fills
    // the cache.
    std::shared_ptr<UIImage>& image = (*named)[name];
    if (image) {
        return image;
    }
    const std::filesystem::path folder = std::filesystem::path(folderOfNamed) / "images";
    // "name" is "name.png"; the 2x picture of "name.ext" is "name@2x.ext".
    const std::filesystem::path asked(name);
    const std::string extension = asked.has_extension() ? asked.extension().string() : ".png";
    const std::string stem = asked.has_extension() ? name.substr(0, name.size() - extension.size()) : name;
    const std::pair<std::string, double> candidates[] = {
        {stem + extension, 1.0},
        {stem + "@2x" + extension, 2.0},
    };
    for (const auto& [file, scale] : candidates) {
        // A file that is missing or does not decode leaves `image` null, and the next candidate is
        // tried.
        if (const auto data = ImageCodec::readFile(folder / file); data && (image = imageWithData(*data, scale))) {
            break;
        }
    }
    if (!image) {
        // The placeholder is cached as well, so a missing name is not searched for again in this
        // folder.
        image = std::make_shared<UIImage>(Bitmap());
    }
    image->name_ = name;
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::filesystem::path& path) {
    const std::optional<std::vector<std::uint8_t>> data = ImageCodec::readFile(path);
    return data ? imageWithData(*data) : nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::vector<std::uint8_t>& data, double scale) {
    std::optional<Bitmap> bitmap = ImageCodec::decode(data);
    if (!bitmap || bitmap->empty()) {
        return nullptr;
    }
    const std::optional<int> exif = ImageCodec::exifOrientation(data);
    return std::make_shared<UIImage>(std::move(*bitmap), scale, orientationFromExif(exif.value_or(1)));
}

UIImageOrientation UIImage::orientationFromExif(int value) {
    static constexpr UIImageOrientation kOrientations[] = {
        UIImageOrientation::Up,           UIImageOrientation::UpMirrored,    UIImageOrientation::Down,
        UIImageOrientation::DownMirrored, UIImageOrientation::LeftMirrored,  UIImageOrientation::Right,
        UIImageOrientation::RightMirrored, UIImageOrientation::Left,
    };
    // Exif counts from 1, the table from 0: 6 reads index 5, Right.
    return value >= 1 && value <= 8 ? kOrientations[value - 1] : UIImageOrientation::Up;
}

// Stored 200 by 100 pixels at scale 2 are 100 by 50 points; with orientation Right the size is 50
// by 100.
CGSize UIImage::size() const {
    const CGSize stored{bitmap_.width() / scale_, bitmap_.height() / scale_};
    return isQuarterTurn(orientation_) ? CGSize{stored.height, stored.width} : stored;
}

namespace {

// `low` and `high` caps along a side of `length`: none below zero, together no longer than the side.
std::pair<double, double> boundedCaps(double low, double high, double length) {
    low = std::clamp(low, 0.0, length);
    // The low cap is served first and the high one gets what remains: 8 and 5 on a side of 10
    // become 8 and 2.
    high = std::clamp(high, 0.0, length - low);
    return {low, high};
}

}  // namespace

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets capInsets, UIImageResizingMode mode) const {
    auto image = std::make_shared<UIImage>(*this);
    const CGSize points = size();
    const auto [left, right] = boundedCaps(capInsets.left, capInsets.right, points.width);
    const auto [top, bottom] = boundedCaps(capInsets.top, capInsets.bottom, points.height);
    image->capInsets_ = UIEdgeInsetsMake(top, left, bottom, right);
    image->resizingMode_ = mode;
    return image;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
    const CGSize points = size();
    // With a cap of 10 on a side of 21 the far cap is 10, leaving one point to stretch. A cap as
    // long as the side gives -1, which boundedCaps() raises to 0.
    const auto farCap = [](int cap, double length) { return cap > 0 ? length - cap - 1 : 0.0; };
    return resizableImageWithCapInsets(UIEdgeInsetsMake(topCapHeight, leftCapWidth, farCap(topCapHeight, points.height),
                                                        farCap(leftCapWidth, points.width)),
                                       UIImageResizingMode::Stretch);
}

Bitmap UIImage::uprightBitmap() const {
    if (orientation_ == UIImageOrientation::Up || bitmap_.empty()) {
        return bitmap_;
    }
    const int width = bitmap_.width();
    const int height = bitmap_.height();
    Bitmap upright = isQuarterTurn(orientation_) ? Bitmap(height, width) : Bitmap(width, height);
    // Walks the upright pixels and looks up the source of each, so every target pixel is written
    // once.
    for (int y = 0; y < upright.height(); ++y) {
        for (int x = 0; x < upright.width(); ++x) {
            const auto [sx, sy] = storedPixel(orientation_, x, y, width, height);
            const std::uint8_t* from = bitmap_.rgba().data() + (static_cast<std::size_t>(sy) * width + sx) * 4;
            std::copy(from, from + 4, upright.pixel(x, y));
        }
    }
    return upright;
}

}  // namespace quelto
