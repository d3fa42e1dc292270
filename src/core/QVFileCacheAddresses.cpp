// QVFileCache: the image service's addresses and the downloader's cache.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "core/AppSettings.h"
#include "core/QVFileCache.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/AppendNumber.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "media/QVMediaFile.h"
#include "services/WebImageManager.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

// The limit itself is not offered: needDownloadOriginImage wants more bytes than this.
constexpr std::uint64_t kOriginOfferBytes = 204'800;
constexpr float kThumbnailWidth = 800;
constexpr float kThumbnailHeight = 600;
constexpr float kThumbnailRatio = 1.33f;
constexpr float kThumbnailLowRatio = 0.5f;
constexpr float kThumbnailHighRatio = 2;
constexpr double kThumbnailMaxSide = 4096;
constexpr int kAvatarSide = 120;
constexpr int kThumbnailQuality = 100;

// The characters an address may hold besides "%", looked up by code: every picture and avatar a
// row shows is checked.
constexpr std::array<bool, 128> kAddressCharacters = [] {
    // Every entry starts as false, so a character counts as allowed only when set below. Codes
    // from 128 up have no entry, and a caller must check the range before the lookup.
    std::array<bool, 128> table{};
    for (const char c : std::string_view("-._~:/?#[]@!$&'()*+,;=")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    for (char c = '0'; c <= '9'; ++c) {
        table[static_cast<unsigned char>(c)] = true;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        table[static_cast<unsigned char>(c)] = true;
        table[static_cast<unsigned char>(c - 'a' + 'A')] = true;
    }
    return table;
}();

constexpr bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether the text is a well-formed address: only the characters an address may hold, and
// "%" only before two hexadecimal digits.
bool parsesAsURL(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // The bounds test comes first so that neither digit is read past the end: in "a%4" the
            // "%" is at 1, and 1 + 2 reaches the size 3, so the text is refused.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return false;
            }
            // Skips the two digits just checked; the loop's own step then passes the "%".
            i += 2;
        } else if (c >= kAddressCharacters.size() || !kAddressCharacters[c]) {
            return false;
        }
    }
    return true;
}

std::string replacingAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// `address` with the image service's resize request after it. Built in place: every picture and
// avatar a row shows asks for one.
std::string withResizeRequest(std::string address, std::int64_t width, std::int64_t height) {
    // For 800 by 600 the text added is "@800w_600h_100q_1e_1x_1o.jpeg".
    address += '@';
    appendNumber(address, width);
    address += "w_";
    appendNumber(address, height);
    address += "h_";
    appendNumber(address, kThumbnailQuality);
    address += "q_1e_1x_1o.jpeg";
    return address;
}

// The image service's address of a picture stored at `url`.
std::string serviceAddress(const std::string& url) {
    // An address that is not well formed is handed back unchanged, without any rewriting.
    if (!parsesAsURL(url)) {
        return url;
    }
    // The first entry whose storage prefix occurs anywhere in the address decides, so the order of
    // the list matters when several could match.
    for (const AppSettings::ImageServiceRewrite& rewrite : AppSettings::sharedInstance().imageServiceRewrites) {
        if (url.find(rewrite.storagePrefix) != std::string::npos) {
            return replacingAll(url, rewrite.storagePrefix, rewrite.servicePrefix);
        }
    }
    return url;
}

// The post thumbnail's size for a picture of w by h pixels: boxed in 800 by 600 unless its
// proportions are extreme, then no side over 4096.
std::pair<std::int64_t, std::int64_t> thumbnailSize(float w, float h) {
    // Without a height the ratio becomes 0, which fails the test below, so the picture skips the
    // box and no division by zero happens.
    const float r = h > 0 ? w / h : 0;
    if (r > kThumbnailLowRatio && r < kThumbnailHighRatio && (h > kThumbnailHeight || w > kThumbnailWidth)) {
        // Relatively tall pictures are fitted by height, wide ones by width: 1200 by 1200 becomes
        // 600 by 600, and 1600 by 1200, with a ratio just over 1.33, becomes 800 by 600.
        if (r < kThumbnailRatio) {
            w = w * (kThumbnailHeight / h);
            h = kThumbnailHeight;
        } else if (r > kThumbnailRatio) {
            h = h * (kThumbnailWidth / w);
            w = kThumbnailWidth;
        } else {
            // At exactly the box ratio both sides are set outright, so 1330 by 1000 gives 800 by
            // 600 and not a height of 601.
            w = kThumbnailWidth;
            h = kThumbnailHeight;
        }
    }
    // Fractions are cut off, not rounded: 3000 by 2000 is boxed to 800 by 533.
    auto width = static_cast<std::int64_t>(w);
    auto height = static_cast<std::int64_t>(h);
    if (width > kThumbnailMaxSide || height > kThumbnailMaxSide) {
        // The smaller factor fits both sides and keeps the proportions: 8192 by 1024 gives 0.5 and
        // so 4096 by 512. A side of 0 counts as factor 1 to avoid dividing by it.
        const double s = std::min(width > 0 ? kThumbnailMaxSide / width : 1.0, height > 0 ? kThumbnailMaxSide / height : 1.0);
        width = static_cast<std::int64_t>(width * s);
        height = static_cast<std::int64_t>(height * s);
    }
    return {width, height};
}

}  // namespace

void QVFileCache::cacheImageToWebImageDiskCache(const QVMediaFile& file) const {
    if (!file.localURL || !file.url || file.url->empty()) {
        return;
    }
    const std::filesystem::path path(*file.localURL);
    // This test must stay ahead of the read, because the path comes from the media file's record
    // and may point elsewhere.
    if (!AppContext::current().home().contains(path)) {
        debugLog("local copy outside the app home ignored: ", *file.localURL);
        return;
    }
    const std::optional<std::string> contents = FileManager::readFile(path);
    if (!contents) {
        return;
    }
    const std::vector<std::uint8_t> data(contents->begin(), contents->end());
    // Only bytes that decode as a picture are stored. The key is the file's own address, not the
    // image service's, and needDownloadOriginImage looks up the same key.
    if (std::shared_ptr<UIImage> image = UIImage::imageWithData(data)) {
        WebImageManager::sharedInstance().saveImageToCache(image, data, *file.url);
    }
}

std::optional<std::string> QVFileCache::getImageCNDURL(const QVMediaFile& file) const {
    if (!file.url) {
        return std::nullopt;
    }
    return serviceAddress(*file.url);
}

std::optional<std::string> QVFileCache::getThumbnailURLForPublish(const QVMediaFile& file) const {
    std::optional<std::string> address = getImageCNDURL(file);
    if (!address) {
        return std::nullopt;
    }
    // A side that is not known counts as 0, and 0 by 0 passes through thumbnailSize unchanged.
    const auto [width, height] =
        thumbnailSize(static_cast<float>(file.image_width.value_or(0)), static_cast<float>(file.image_height.value_or(0)));
    return withResizeRequest(std::move(*address), width, height);
}

bool QVFileCache::needDownloadOriginImage(const QVMediaFile& file) const {
    // An unknown size counts as 0 and is never offered. The cache is asked last, so small files
    // cost no lookup.
    return file.url && !file.url->empty() && file.size.value_or(0) > kOriginOfferBytes &&
           !WebImageManager::sharedInstance().cachedImageExistsForURL(*file.url);
}

std::optional<std::string> QVFileCache::getLargeThumbnailURLForPublish(const QVMediaFile& file) const {
    // When the original is not worth offering, the file's own address is returned without
    // rewriting or resize request.
    return needDownloadOriginImage(file) ? getThumbnailURLForPublish(file) : file.url;
}

std::optional<std::string> QVFileCache::getThumbnailURLForAvtar(const std::optional<std::string>& avatarURL) const {
    if (!avatarURL) {
        return std::nullopt;
    }
    return withResizeRequest(serviceAddress(*avatarURL), kAvatarSide, kAvatarSide);
}

}  // namespace quelto
