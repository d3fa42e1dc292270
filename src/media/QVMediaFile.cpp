/*
 * Fills media records from recorded sound files, album assets and picture files, and maps the
 * records to JSON. The picture factories make an empty record and pass it to the matching public
 * fill method, which picks a source and a `reduced` flag. The two private fill methods then read
 * the source's upright size, and both end in setPicture, which sets the id, kind and dimensions.
 * Sizes that can't be read become zeros on the way, so a caller gets a record in those cases too.
 */
#include "media/QVMediaFile.h"

#include <cctype>
#include <charconv>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/QVFileCache.h"
#include "media/Sound.h"
#include "services/ALAsset.h"
#include "services/ALAssetRepresentation.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto {

// Reads the leading whole number by hand-skipping spaces and one plus sign and then parsing
// digits: " +12ab" gives 12, while "abc" and an unset type give 0.
std::int32_t QVMediaFile::typeNumber() const {
    if (!type) {
        return 0;
    }
    // Types are one digit nearly always, and rows ask for them many times each.
    if (type->size() == 1 && (*type)[0] >= '0' && (*type)[0] <= '9') {
        return (*type)[0] - '0';
    }
    const char* begin = type->data();
    const char* end = begin + type->size();
    // std::from_chars accepts neither leading spaces nor a plus sign, hence these two steps. The
    // cast is needed because std::isspace is undefined for negative char values.
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    if (begin != end && *begin == '+') {
        ++begin;
    }
    std::int32_t number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // Text after the digits is ignored. A text without digits and a number too big for 32 bits
    // both report an error and so give 0.
    return error == std::errc() ? number : 0;
}

namespace {

constexpr const char* kPictureMediaTypeText = "0";
constexpr const char* kVoiceMediaTypeText = "2";

// Uses the error_code overload, so a missing file gives 0 instead of an exception.
std::uint64_t fileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The sides of a picture stored `stored` standing upright, as the file sent for it stands.
CGSize uprightPictureSize(CGSize stored, UIImageOrientation orientation) {
    // A quarter turn swaps the sides: a picture stored as 4000 by 3000 and turned by 90 degrees
    // stands 3000 by 4000.
    return UIImage::isQuarterTurn(orientation) ? CGSize{stored.height, stored.width} : stored;
}

// The upright size of the picture a file holds, as its header declares it (the file is sent
// as it is); zero when it holds none.
CGSize uprightSizeOfFile(const std::string& path) {
    const std::optional<std::vector<std::uint8_t>> data = ImageCodec::readFile(path);
    const std::optional<ImageCodec::Dimensions> sizes = data ? ImageCodec::dimensions(*data) : std::nullopt;
    // This covers both an unreadable file and one that is no picture, so `data` is known to hold a
    // value below.
    if (!sizes) {
        return {};
    }
    const CGSize stored{static_cast<double>(sizes->stored.first), static_cast<double>(sizes->stored.second)};
    // A file without an EXIF orientation counts as 1, the value for a picture stored upright.
    return uprightPictureSize(stored, UIImage::orientationFromExif(ImageCodec::exifOrientation(*data).value_or(1)));
}

// Drops the fraction, so 1079.9 becomes 1079. The upper bound is 2 to the power of 31, one above
// the largest int32, because casting a value outside the range is undefined. NaN fails both
// comparisons and ends as 0.
std::int32_t truncated(double value) {
    // Out-of-range and NaN sizes are no sizes.
    return value >= 0 && value < 2147483648.0 ? static_cast<std::int32_t>(value) : 0;
}

}  // namespace

std::shared_ptr<QVMediaFile> QVMediaFile::generateAudioMediaFile(const std::string& path) {
    auto media = std::make_shared<QVMediaFile>();
    media->id = GlobalData::sharedInstance().generateRadomNumber();
    media->type = kVoiceMediaTypeText;
    media->localURL = path;
    media->size = fileSize(path);
    // The length comes in seconds: 2.3456 s becomes 2345.6 and is stored as 2345 ms.
    media->duration = truncated(Sound::soundWithContentsOfFile(path)->duration() * 1000);
    return media;
}

// `fileSize` only feeds the reduction; the record's own `size` is left to the caller. Truncation
// comes last, so a fraction produced by the reduction is dropped as well.
void QVMediaFile::setPicture(double width, double height, std::int64_t fileSize, bool reduced) {
    id = GlobalData::sharedInstance().generateRadomNumber();
    type = kPictureMediaTypeText;
    localCacheSelected = true;
    CGSize size{width, height};
    if (reduced) {
        size = QVFileCache::sharedInstance().getCacheImageDestSize(size, fileSize);
    }
    image_width = truncated(size.width);
    image_height = truncated(size.height);
}

void QVMediaFile::fillFromAsset(const std::shared_ptr<ALAsset>& asset, QVMediaFile& media, bool reduced) {
    media.asset = asset;
    // Without an asset the record still gets an id, the picture kind and a size of 0 by 0.
    if (!asset) {
        media.setPicture(0, 0, 0, reduced);
        return;
    }
    const ALAssetRepresentation& representation = asset->defaultRepresentation();
    media.assetURL = representation.url();
    // The file made for the upload stands upright.
    const CGSize size = uprightPictureSize(representation.dimensions(), representation.orientation());
    media.setPicture(size.width, size.height, representation.size(), reduced);
}

// `size` must be assigned before setPicture is called, since it is dereferenced there as the byte
// count for the reduction.
void QVMediaFile::fillFromLocalFile(const std::string& path, QVMediaFile& media, bool reduced) {
    media.localURL = path;
    media.size = fileSize(path);
    const CGSize size = uprightSizeOfFile(path);
    media.setPicture(size.width, size.height, static_cast<std::int64_t>(*media.size), reduced);
}

std::shared_ptr<QVMediaFile> QVMediaFile::generateImageMediaFromAssetFile(const std::shared_ptr<ALAsset>& asset) {
    auto media = std::make_shared<QVMediaFile>();
    fillImageMediaFromAssetFile(asset, *media);
    return media;
}

std::shared_ptr<QVMediaFile> QVMediaFile::generateImageMediaFromAssetFileWithOutHandle(const std::shared_ptr<ALAsset>& asset) {
    auto media = std::make_shared<QVMediaFile>();
    fillImageMediaFromAssetFileWithOutHandle(asset, *media);
    return media;
}

std::shared_ptr<QVMediaFile> QVMediaFile::generateImageMediaFromLocalFile(const std::string& path) {
    auto media = std::make_shared<QVMediaFile>();
    fillImageMediaFromLocalFile(path, *media);
    return media;
}

std::shared_ptr<QVMediaFile> QVMediaFile::generateImageMediaFromLocalFileWithOutHandle(const std::string& path) {
    auto media = std::make_shared<QVMediaFile>();
    fillImageMediaFromLocalFileWithOutHandle(path, *media);
    return media;
}

// This and the next three methods differ only in their source and in the flag: the WithOutHandle
// ones pass false, which keeps the full dimensions.
void QVMediaFile::fillImageMediaFromAssetFile(const std::shared_ptr<ALAsset>& asset, QVMediaFile& media) {
    fillFromAsset(asset, media, true);
}

void QVMediaFile::fillImageMediaFromAssetFileWithOutHandle(const std::shared_ptr<ALAsset>& asset, QVMediaFile& media) {
    fillFromAsset(asset, media, false);
}

void QVMediaFile::fillImageMediaFromLocalFile(const std::string& path, QVMediaFile& media) {
    fillFromLocalFile(path, media, true);
}

void QVMediaFile::fillImageMediaFromLocalFileWithOutHandle(const std::string& path, QVMediaFile& media) {
    fillFromLocalFile(path, media, false);
}

// The table is built on the first call and shared from then on. A new member has to be added here
// to be mapped; `asset`, `uploadFailRetry` and `uploadResult` are absent because they are not
// stored. Fields that belong to the device go in with `local`, not `optional`.
const JsonFields<QVMediaFile>& QVMediaFile::jsonFields() {
    static const auto fields = JsonFields<QVMediaFile>()
                                   .optional("id", &QVMediaFile::id)
                                   .optional("type", &QVMediaFile::type)
                                   .optional("description", &QVMediaFile::file_description)
                                   .optional("image_height", &QVMediaFile::image_height)
                                   .optional("image_width", &QVMediaFile::image_width)
                                   .optional("size", &QVMediaFile::size)
                                   .optional("thumbnail_url", &QVMediaFile::thumbnail_url)
                                   .optional("url", &QVMediaFile::url)
                                   .optional("downloadUUID", &QVMediaFile::downloadUUID)
                                   .optional("progress", &QVMediaFile::progress)
                                   .optional("duration", &QVMediaFile::duration)
                                   .local("localURL", &QVMediaFile::localURL)
                                   .local("uploadURL", &QVMediaFile::uploadURL)
                                   .local("assetURL", &QVMediaFile::assetURL)
                                   .local("localCacheSelected", &QVMediaFile::localCacheSelected);
    return fields;
}

// Builds the complete JSON and copies the wanted keys out of it. For the keys "id" and "url" on a
// record without a url, the result holds just "id".
nlohmann::json QVMediaFile::toJsonWithKeys(std::span<const std::string_view> keys) const {
    const nlohmann::json whole = toJson(*this);
    // Starting from an object makes the result {} rather than null when no key matches.
    nlohmann::json kept = nlohmann::json::object();
    for (std::string_view key : keys) {
        if (auto found = whole.find(key); found != whole.end()) {
            kept[std::string(key)] = *found;
        }
    }
    return kept;
}

}  // namespace quelto
