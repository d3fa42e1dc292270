// QVFileCache: the photo files, their paths and their reduction.
#include "core/QVFileCache.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/NSUUID.h"
#include "foundation/OutOfMemory.h"
#include "services/ALAsset.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"
#include "ui/UprightPixels.h"

namespace quelto {

namespace {

constexpr std::string_view kCameraCacheFolder = "Camera_Cache";
constexpr std::string_view kPhotoExtension = ".jpg";

constexpr std::uint64_t kReducedBytes = 204'800;
constexpr std::uint64_t kPanoramaBytes = 4'194'304;
constexpr float kBoxWidth = 864;
constexpr float kBoxHeight = 640;
constexpr float kBoxRatio = 1.35f;
constexpr float kTallRatio = 0.5f;
constexpr float kWideRatio = 2;
constexpr double kReductionStep = 0.1;
constexpr double kFullSizeStep = 0.05;
constexpr float kMaxJPEGSide = 65'535;
// The upright rows whose JPEG shows a photo too large to keep: a multiple of the encoder's
// 16-row blocks.
constexpr int kStripRows = 128;
// What a JPEG of some top rows has that the whole picture's file may not have at that place:
// the last part byte, its stuffing byte and the end marker.
constexpr std::uint64_t kStripEnding = 4;

// What the reduction makes of a picture of w by h points whose JPEG is too large.
struct Reduction {
    float width;
    float height;
    std::uint64_t maxBytes;
    bool redrawn;  // drawn anew at width by height pixels
};

Reduction reductionOf(float w, float h) {
    if (!(w > 0 && h > 0)) {
        return {w, h, kReducedBytes, false};
    }
    const float r = w / h;
    if (r >= kWideRatio) {
        return {w * kBoxHeight / h, kBoxHeight, kPanoramaBytes, true};
    }
    if (r <= kTallRatio) {
        return {kBoxWidth, h * kBoxWidth / w, kPanoramaBytes, true};
    }
    if (h <= kBoxHeight && w <= kBoxWidth) {
        return {w, h, kReducedBytes, false};
    }
    if (r < kBoxRatio) {
        return {w * (kBoxHeight / h), kBoxHeight, kReducedBytes, true};
    }
    if (r > kBoxRatio) {
        return {kBoxWidth, h * (kBoxWidth / w), kReducedBytes, true};
    }
    return {kBoxWidth, kBoxHeight, kReducedBytes, true};
}

// The JPEG of `bitmap` at quality 1 (`first`, when already made), then lower by `step` while it
// is larger than `maxBytes`. The quality stops at the encoder's lowest; when even that is too
// large, the smallest data made is kept. Empty when the picture cannot be encoded.
std::vector<std::uint8_t> encodeWithin(const Bitmap& bitmap, std::uint64_t maxBytes, double step,
                                       std::vector<std::uint8_t> first = {}) {
    std::vector<std::uint8_t> best = first.empty() ? ImageCodec::encodeJPEG(bitmap, 1.0) : std::move(first);
    const int steps = static_cast<int>(std::lround(1.0 / step));
    for (int k = 1; k <= steps && !best.empty() && best.size() > maxBytes; ++k) {
        std::vector<std::uint8_t> data = ImageCodec::encodeJPEG(bitmap, 1.0 - k * step);
        if (data.empty()) {
            return {};
        }
        if (data.size() < best.size()) {
            best = std::move(data);
        }
    }
    return best;
}

int wholePixels(float side) { return std::max(1, static_cast<int>(side)); }

// The upright pixels drawn at the reduction's size (when it redraws them at another) and
// encoded within its bytes; `first` is their JPEG at quality 1 when already made.
std::vector<std::uint8_t> encodeReduced(const Bitmap& pixels, const Reduction& reduced,
                                        std::vector<std::uint8_t> first = {}) {
    const int width = wholePixels(reduced.width);
    const int height = wholePixels(reduced.height);
    if (reduced.redrawn && (width != pixels.width() || height != pixels.height())) {
        return encodeWithin(pixels.resized(width, height), reduced.maxBytes, kReductionStep);
    }
    return encodeWithin(pixels, reduced.maxBytes, kReductionStep, std::move(first));
}

// Whether the JPEG at quality 1 of the whole upright picture surely has more than `bytes`, told
// from its top rows alone: the encoder writes block row after block row with fixed tables, so
// the file of the top rows, less its ending, begins the whole picture's file.
bool surelyLargerThan(const std::vector<std::uint8_t>& data, UIImageOrientation orientation, int storedWidth,
                      int storedHeight, std::uint64_t bytes) {
    const bool quarter = UIImage::isQuarterTurn(orientation);
    const int uprightWidth = quarter ? storedHeight : storedWidth;
    const int uprightHeight = quarter ? storedWidth : storedHeight;
    if (uprightHeight <= kStripRows) {
        return false;
    }
    // The stored rectangle that holds the upright top rows, from two opposite corners.
    const auto [x0, y0] = UIImage::storedPixel(orientation, 0, 0, storedWidth, storedHeight);
    const auto [x1, y1] = UIImage::storedPixel(orientation, uprightWidth - 1, kStripRows - 1, storedWidth, storedHeight);
    std::optional<Bitmap> stored = ImageCodec::decodeJPEGRegion(data, std::min(x0, x1), std::min(y0, y1),
                                                                 std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1);
    if (!stored) {
        return false;
    }
    const UIImage strip(std::move(*stored), 1.0, orientation);
    return ImageCodec::encodeJPEG(UprightPixels(strip).get(), 1.0).size() > bytes + kStripEnding;
}

UIImageOrientation assetOrientation(const ALAsset& asset) {
    const std::any orientation = asset.valueForProperty(ALAssetPropertyOrientation);
    const auto* recorded = std::any_cast<ALAssetOrientation>(&orientation);
    return recorded ? *recorded : UIImageOrientation::Up;
}

std::optional<std::string> writePhoto(const std::optional<std::string>& path, const std::vector<std::uint8_t>& data) {
    if (!path || data.empty()) {
        return std::nullopt;
    }
    const std::string_view contents(reinterpret_cast<const char*>(data.data()), data.size());
    if (!FileManager::writeAtomically(*path, contents)) {
        debugLog("photo not written: ", *path);
        return std::nullopt;
    }
    return path;
}

std::filesystem::path documentsFolder() { return AppContext::current().home().documents(); }

std::optional<std::filesystem::path> cameraCacheFolder() {
    const std::filesystem::path folder = documentsFolder() / kCameraCacheFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        debugLog("Camera_Cache folder not made: ", error.message());
        return std::nullopt;
    }
    return folder;
}

// A name this class gives its files: an upper-case UUID and ".jpg".
bool isPhotoName(const std::string& name) {
    if (!name.ends_with(kPhotoExtension)) {
        return false;
    }
    const std::string stem = name.substr(0, name.size() - kPhotoExtension.size());
    const std::optional<NSUUID> uuid = NSUUID::fromString(stem);
    return uuid && uuid->UUIDString() == stem;
}

}  // namespace

QVFileCache& QVFileCache::sharedInstance() { return AppContext::current().shared<QVFileCache>(); }

std::optional<std::string> QVFileCache::generateCameraCacheFilePath() const {
    const std::optional<std::filesystem::path> folder = cameraCacheFolder();
    if (!folder) {
        return std::nullopt;
    }
    return (*folder / (NSUUID().UUIDString() + std::string(kPhotoExtension))).string();
}

std::optional<std::string> QVFileCache::generateNewCameraCacheFilePath(const std::string& storedPath) const {
    const std::size_t found = storedPath.find(kCameraCacheFolder);
    if (found == std::string::npos) {
        return std::nullopt;
    }
    // Only a tail of one name made here, right after the folder: a path read from a record
    // never leads anywhere else.
    const std::string tail = storedPath.substr(found + kCameraCacheFolder.size());
    const std::string name = tail.starts_with('/') ? tail.substr(1) : std::string();
    if (!isPhotoName(name)) {
        debugLog("not a photo file name: ", name);
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> folder = cameraCacheFolder();
    if (!folder) {
        return std::nullopt;
    }
    return (*folder / name).string();
}

std::optional<std::string> QVFileCache::getShortCameraCacheFilePath(const std::string& path) const {
    const std::string documents = documentsFolder().string();
    const std::size_t found = path.find(documents);
    if (found == std::string::npos) {
        return std::nullopt;
    }
    return path.substr(found + documents.size());
}

CGSize QVFileCache::getCacheImageDestSize(CGSize size, std::int64_t fileSize) const {
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    if (fileSize <= static_cast<std::int64_t>(kReducedBytes)) {
        return CGSizeMake(std::trunc(w), std::trunc(h));
    }
    const Reduction reduced = reductionOf(w, h);
    return CGSizeMake(std::trunc(reduced.width), std::trunc(reduced.height));
}

std::optional<std::string> QVFileCache::cacheImageFromCameraWithoutHandle(const std::shared_ptr<UIImage>& image,
                                                                         std::uint64_t origin) const {
    const std::optional<std::string> path = generateCameraCacheFilePath();
    if (!path || !image) {
        return std::nullopt;
    }
    return writePhoto(path, encodeWithin(UprightPixels(*image).get(), origin, kFullSizeStep));
}

std::optional<std::string> QVFileCache::cacheImageFromCamera(const std::shared_ptr<UIImage>& image) const {
    const std::optional<std::string> path = generateCameraCacheFilePath();
    if (!path || !image) {
        return std::nullopt;
    }
    const UprightPixels upright(*image);
    const Bitmap& pixels = upright.get();
    std::vector<std::uint8_t> data = ImageCodec::encodeJPEG(pixels, 1.0);
    if (data.size() <= kReducedBytes) {
        return writePhoto(path, data);
    }
    const CGSize size = image->size();
    const Reduction reduced = reductionOf(static_cast<float>(size.width), static_cast<float>(size.height));
    if (reduced.width > kMaxJPEGSide || reduced.height > kMaxJPEGSide) {
        // A thin strip drawn 640 pixels high: no JPEG can hold it, so it is not drawn at all.
        debugLog("picture too thin to reduce: ", size.width, "x", size.height);
        return std::nullopt;
    }
    return writePhoto(path, encodeReduced(pixels, reduced, std::move(data)));
}

std::optional<std::string> QVFileCache::cacheImageFromPhotoData(const std::vector<std::uint8_t>& data,
                                                               UIImageOrientation orientation) const {
    if (const std::optional<ImageCodec::Dimensions> sizes = ImageCodec::dimensions(data)) {
        const bool quarter = UIImage::isQuarterTurn(orientation);
        const auto [storedWidth, storedHeight] = sizes->stored;
        // Reduced from the picture as decoded, as the media file declaring it was measured.
        const auto [decodedWidth, decodedHeight] = sizes->decoded;
        const Reduction reduced = reductionOf(static_cast<float>(quarter ? decodedHeight : decodedWidth),
                                              static_cast<float>(quarter ? decodedWidth : decodedHeight));
        if (reduced.redrawn && reduced.width <= kMaxJPEGSide && reduced.height <= kMaxJPEGSide &&
            surelyLargerThan(data, orientation, storedWidth, storedHeight, kReducedBytes)) {
            const int width = wholePixels(reduced.width);
            const int height = wholePixels(reduced.height);
            std::optional<Bitmap> pixels =
                ImageCodec::decodeJPEGCovering(data, quarter ? height : width, quarter ? width : height);
            if (!pixels) {
                return std::nullopt;
            }
            const UIImage scaled(std::move(*pixels), 1.0, orientation);
            return writePhoto(generateCameraCacheFilePath(), encodeReduced(UprightPixels(scaled).get(), reduced));
        }
    }
    // A picture that may stay as it is, or is no sequential JPEG: the whole picture decides.
    std::optional<Bitmap> pixels = ImageCodec::decode(data);
    return cacheImageFromCamera(pixels ? std::make_shared<UIImage>(std::move(*pixels), 1.0, orientation) : nullptr);
}

std::shared_ptr<UIImage> QVFileCache::getCacheImageFromAssets(const std::shared_ptr<ALAsset>& asset) const {
    if (!asset) {
        return nullptr;
    }
    return noneWhenOutOfMemory([&asset]() -> std::shared_ptr<UIImage> {
        const ALAssetRepresentation& representation = asset->defaultRepresentation();
        std::shared_ptr<UIImage> stored = representation.fullResolutionImage();
        if (!stored) {
            return nullptr;
        }
        const UIImage picture(stored->bitmap(), representation.scale(), assetOrientation(*asset));
        return std::make_shared<UIImage>(picture.uprightBitmap(), representation.scale());
    });
}

std::optional<std::string> QVFileCache::cacheImageFromAssetsWithOutHandle(const std::shared_ptr<ALAsset>& asset) const {
    const std::shared_ptr<UIImage> image = getCacheImageFromAssets(asset);
    if (!image) {
        return std::nullopt;
    }
    return cacheImageFromCameraWithoutHandle(image, static_cast<std::uint64_t>(asset->defaultRepresentation().size()));
}

std::optional<std::string> QVFileCache::cacheImageFromAssets(const std::shared_ptr<ALAsset>& asset) const {
    const std::optional<std::vector<std::uint8_t>> data =
        asset ? asset->defaultRepresentation().fileData() : std::nullopt;
    return data ? cacheImageFromPhotoData(*data, assetOrientation(*asset)) : std::nullopt;
}

}  // namespace quelto
