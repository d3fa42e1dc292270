/*
 * Decodes JPEG through JPEGDecoder and PNG through libpng's simplified API, and encodes with
 * TurboJPEG and libpng. decode() tells the format by the leading bytes and runs the matching
 * helper inside noneWhenOutOfMemory(). The helpers keep one order: read the header, check it
 * against the limits, and only then allocate pixels. planJPEG() serves full decodes, region reads
 * and dimensions() alike, so a change to its rules moves all three together. Orientation is read
 * by a separate walk over the JPEG's segments and is not applied to the decoded pixels.
 */
#include "ui/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "foundation/OutOfMemory.h"
#include "ui/JPEGDecoder.h"

namespace quelto {

namespace {

// The start marker and the first byte of the marker after it; the size test makes the three reads
// valid.
bool isJPEG(const std::vector<std::uint8_t>& data) {
    return data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// More than the eight signature bytes are required, so a bare signature is not taken for a PNG.
bool isPNG(const std::vector<std::uint8_t>& data) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.size() > 8 && std::equal(kSignature, kSignature + 8, data.begin());
}

// Takes 64-bit values so that the product of two 32-bit sides cannot overflow. A zero side is
// refused; 20,000 by 15,000 is exactly the limit and passes.
bool withinPixelLimit(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= ImageCodec::kMaxPixels;
}

using TurboHandle = std::unique_ptr<void, int (*)(tjhandle)>;

// Compares what the header claims with what the file's length could code: at 512 pixels a byte, a
// 1,000-byte file may declare 800 by 640 (512,000 pixels) but not one row more.
bool withinByteBound(std::uint64_t width, std::uint64_t height, std::size_t bytes, std::uint64_t pixelsPerByte) {
    return width * height <= pixelsPerByte * bytes;
}

// The size a JPEG of `width` by `height` decodes to at `eighths`/8, as libjpeg rounds it.
std::pair<int, int> scaledSize(std::uint64_t width, std::uint64_t height, int eighths) {
    // Adding 7 before the division rounds up: 1,001 at 3/8 is (3,003 + 7) / 8 = 376. decodeJPEG()
    // compares this with the decoder's own output size, so both must round alike.
    return {static_cast<int>((width * eighths + 7) / 8), static_cast<int>((height * eighths + 7) / 8)};
}

// How a JPEG is decoded: the scale in eighths and the size it gives.
struct JPEGPlan {
    int eighths;
    std::pair<int, int> size;
};

// The smallest scale whose size covers the minimum (full size when none does), but none
// above kMaxDecodedPixels; none for a header the decoder refuses.
std::optional<JPEGPlan> planJPEG(std::uint64_t width, std::uint64_t height, std::size_t bytes, int minWidth,
                                 int minHeight) {
    if (!withinPixelLimit(width, height) || !withinByteBound(width, height, bytes, ImageCodec::kMaxJPEGPixelsPerByte)) {
        return std::nullopt;
    }
    int eighths = 8;
    // Steps down while the next smaller scale still covers both sides. For 4,000 by 3,000 and a
    // minimum of 1,000 by 700, 2/8 gives 1,000 by 750 and fits, 1/8 gives 500 by 375 and does not,
    // so 2/8 stays. A minimum of INT_MAX stops at full size, and one of 0 goes down to 1/8.
    while (eighths > 1) {
        const auto [scaledWidth, scaledHeight] = scaledSize(width, height, eighths - 1);
        if (scaledWidth < minWidth || scaledHeight < minHeight) {
            break;
        }
        --eighths;
    }
    const auto pixels = [&](int scale) {
        const auto [scaledWidth, scaledHeight] = scaledSize(width, height, scale);
        return static_cast<std::uint64_t>(scaledWidth) * static_cast<std::uint64_t>(scaledHeight);
    };
    // The pixel cap outranks the minimum size. A 12,000 by 9,000 picture still has 42.2 million
    // pixels at 5/8, above the cap of 33.6 million, and settles at 4/8 with 27 million.
    while (eighths > 1 && pixels(eighths) > ImageCodec::kMaxDecodedPixels) {
        --eighths;
    }
    return JPEGPlan{eighths, scaledSize(width, height, eighths)};
}

// The larger the picture, the fewer scans it may have: 4,000 by 3,000 gets 1,000,000,000 /
// 12,000,000 = 83, while 1,000 by 1,000 would get 1,000 and is held to kMaxScans. The inner max
// keeps a zero area from dividing by zero.
int maxScansFor(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t byWork = ImageCodec::kMaxScanPixels / std::max<std::uint64_t>(1, width * height);
    return static_cast<int>(std::clamp<std::uint64_t>(byWork, 1, ImageCodec::kMaxScans));
}

// At full size unless a smaller minimum size is given. The picture is allocated only once the
// decoder has started, so a progressive file that fails to read costs no picture.
std::optional<Bitmap> decodeJPEG(const std::vector<std::uint8_t>& data, int minWidth = std::numeric_limits<int>::max(),
                                 int minHeight = std::numeric_limits<int>::max()) {
    JPEGDecoder decoder(data, ImageCodec::kMaxDecoderMemory);
    if (!decoder.readHeader()) {
        return std::nullopt;
    }
    const std::optional<JPEGPlan> plan = planJPEG(decoder.width(), decoder.height(), data.size(), minWidth, minHeight);
    // The plan is tested first, so the decoder starts only on a header within the limits. The size
    // comparison matters because rows are written straight into a bitmap of the planned size.
    if (!plan || !decoder.start(plan->eighths, maxScansFor(decoder.width(), decoder.height())) ||
        std::pair(decoder.outputWidth(), decoder.outputHeight()) != plan->size) {
        return std::nullopt;
    }
    Bitmap bitmap(plan->size.first, plan->size.second);
    for (int row = 0; row < bitmap.height(); ++row) {
        if (!decoder.readRow(bitmap.pixel(0, row))) {
            return std::nullopt;
        }
    }
    // A failure at the very end still discards the whole picture, as does any failed row above.
    return decoder.finish() ? std::optional(std::move(bitmap)) : std::nullopt;
}

// Extra columns decoded on each side of a region and then thrown away.
constexpr int kWindowMargin = 16;

// The stored pixels from (x, y) on, `width` by `height`, as a full decode gives them; none on
// any error or an unsupported file.
std::optional<Bitmap> readRegion(const std::vector<std::uint8_t>& data, int x, int y, int width, int height) {
    JPEGDecoder decoder(data, ImageCodec::kMaxDecoderMemory);
    // The order matters: the header must be read before the decoder's sizes mean anything. The
    // sums are made in 64 bits, so x + width cannot overflow. planJPEG() serves only as the limit
    // check here, and its scale is ignored.
    const bool usable = decoder.readHeader() && !decoder.isProgressive() && !decoder.isInk() &&
                        planJPEG(decoder.width(), decoder.height(), data.size(), 0, 0) &&
                        static_cast<std::uint64_t>(x) + width <= decoder.width() &&
                        static_cast<std::uint64_t>(y) + height <= decoder.height();
    // Regions are given in stored pixels, so the scale stays 8/8 even for a picture that decode()
    // would shrink.
    if (!usable || !decoder.start(8, maxScansFor(decoder.width(), decoder.height()))) {
        return std::nullopt;
    }
    // Smooth upsampling treats a window's sides as the picture's edges, so the window reaches
    // a block past the region on either side; it starts at a block column's edge.
    const auto wanted = static_cast<unsigned>(std::max(0, x - kWindowMargin));
    unsigned left = wanted;
    // For x = 100 and width = 50 in a picture 1,000 wide, `wanted` is 84 and the span is 16 + 50 +
    // 16 = 82. Near the right edge, the columns left in the picture limit it instead.
    unsigned span = std::min<unsigned>(static_cast<unsigned>(decoder.width()) - wanted,
                                       static_cast<unsigned>(x) - wanted + static_cast<unsigned>(width) + kWindowMargin);
    if (!decoder.crop(left, span) || !decoder.skipRows(static_cast<unsigned>(y))) {
        return std::nullopt;
    }
    Bitmap region(width, height);
    // Sized from `span` as it stands after the crop, since the window may have been moved to a
    // block edge.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(span) * 4);
    for (int line = 0; line < height; ++line) {
        if (!decoder.readRow(row.data())) {
            return std::nullopt;
        }
        // Drops the columns left of the region, four bytes each: with x = 100 and `left` at 80,
        // copying starts at byte 80.
        const auto from = row.begin() + (static_cast<std::ptrdiff_t>(x) - left) * 4;
        std::copy(from, from + static_cast<std::ptrdiff_t>(width) * 4, region.pixel(0, line));
    }
    // finish() is not called, as the rows below the region have not been read.
    return region;
}

// The width and height a PNG declares, when within the limits.
std::optional<std::pair<int, int>> pngSize(const png_image& image, std::size_t bytes) {
    if (!withinPixelLimit(image.width, image.height) ||
        !withinByteBound(image.width, image.height, bytes, ImageCodec::kMaxPNGPixelsPerByte)) {
        return std::nullopt;
    }
    // The pixel limit keeps each side at 300 million or less, so the casts to int cannot overflow.
    return std::pair{static_cast<int>(image.width), static_cast<int>(image.height)};
}

std::optional<Bitmap> decodePNG(const std::vector<std::uint8_t>& data) {
    // libpng requires the structure to be zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        return std::nullopt;
    }
    // Freed on every way out, also when the pixels cannot be allocated.
    const std::unique_ptr<png_image, void (*)(png_imagep)> reading(&image, png_image_free);
    const std::optional<std::pair<int, int>> size = pngSize(image, data.size());
    if (!size) {
        return std::nullopt;
    }
    // Set after the header is read, because that call fills in the file's own format; the change
    // asks libpng to convert to RGBA.
    image.format = PNG_FORMAT_RGBA;
    Bitmap bitmap(size->first, size->second);
    // A row stride of 0 means tightly packed rows, which is how the bitmap's buffer is filled.
    if (!png_image_finish_read(&image, nullptr, bitmap.rgba().data(), 0, nullptr)) {
        return std::nullopt;
    }
    return bitmap;
}

// Big- or little-endian reads inside `data`, none past its end.
class ByteReader {
public:
    // Keeps a reference, so `data` must outlive the reader. Offsets given to read() count from
    // `start`.
    ByteReader(const std::vector<std::uint8_t>& data, std::size_t start, bool bigEndian)
        : data_(data), start_(start), bigEndian_(bigEndian) {}

    // Reads up to 4 bytes, as more would not fit the result. Bytes are taken from the most
    // significant down, so little-endian data is walked backwards: 12 01 gives 0x01 first, then
    // 0x0112.
    std::optional<std::uint32_t> read(std::size_t offset, int bytes) const {
        if (start_ + offset + bytes > data_.size()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint8_t byte = data_[start_ + offset + (bigEndian_ ? i : bytes - 1 - i)];
            value = value << 8 | byte;
        }
        return value;
    }

private:
    const std::vector<std::uint8_t>& data_;
    std::size_t start_;
    bool bigEndian_;
};

// The orientation entry of the first image directory of the TIFF data at `tiff`.
std::optional<int> tiffOrientation(const std::vector<std::uint8_t>& data, std::size_t tiff) {
    constexpr std::uint32_t kOrientationTag = 0x0112;
    // The data opens with its byte order written twice, "MM" for big-endian or "II" for
    // little-endian. Eight bytes cover that header, including the directory offset at byte 4.
    if (tiff + 8 > data.size() || data[tiff] != data[tiff + 1] || (data[tiff] != 'M' && data[tiff] != 'I')) {
        return std::nullopt;
    }
    const ByteReader reader(data, tiff, data[tiff] == 'M');
    const std::optional<std::uint32_t> directory = reader.read(4, 4);
    const std::optional<std::uint32_t> entries = directory ? reader.read(*directory, 2) : std::nullopt;
    for (std::uint32_t i = 0; entries && i < *entries; ++i) {
        // A two-byte count precedes entries of 12 bytes each. With the directory at 8, the second
        // entry starts at 8 + 2 + 12 = 22 and its value at 30.
        const std::size_t entry = *directory + 2 + static_cast<std::size_t>(i) * 12;
        const std::optional<std::uint32_t> tag = reader.read(entry, 2);
        if (!tag) {
            return std::nullopt;
        }
        if (*tag == kOrientationTag) {
            // A two-byte value sits at the front of the four-byte value field in either byte
            // order, so reading two bytes works for both.
            const std::optional<std::uint32_t> value = reader.read(entry + 8, 2);
            if (value && *value >= 1 && *value <= 8) {
                return static_cast<int>(*value);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> ImageCodec::exifOrientation(const std::vector<std::uint8_t>& data) {
    static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (!isJPEG(data)) {
        return std::nullopt;
    }
    // Segments follow the start marker until the image data starts.
    std::size_t at = 2;
    // Stops at 0xDA, the start of a scan, or wherever the bytes no longer look like a marker.
    while (at + 4 <= data.size() && data[at] == 0xFF && data[at + 1] != 0xDA) {
        const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
        const std::size_t body = at + 4;
        // The stored length counts its own two bytes, so less than 2 is invalid and the body holds
        // length - 2. A segment at 2 with length 16 has its body at 6 and the next marker at 20.
        if (length < 2 || body + length - 2 > data.size()) {
            return std::nullopt;
        }
        // The same marker can carry other data, so the Exif identifier is checked too. The first
        // Exif segment decides the result, even when it holds no orientation.
        if (data[at + 1] == 0xE1 && length >= 2 + 6 && std::equal(kExif, kExif + 6, data.begin() + body)) {
            return tiffOrientation(data, body + 6);
        }
        at = body + length - 2;
    }
    return std::nullopt;
}

std::optional<Bitmap> ImageCodec::decode(const std::vector<std::uint8_t>& data) {
    return noneWhenOutOfMemory([&data]() -> std::optional<Bitmap> {
        if (isJPEG(data)) {
            return decodeJPEG(data);
        }
        if (isPNG(data)) {
            return decodePNG(data);
        }
        return std::nullopt;
    });
}

// Applies no pixel or byte limit, so it can give a size for a picture that decode() refuses;
// dimensions() adds those checks.
std::optional<std::pair<int, int>> ImageCodec::jpegDimensions(const std::vector<std::uint8_t>& data) {
    if (!isJPEG(data)) {
        return std::nullopt;
    }
    JPEGDecoder decoder(data, kMaxDecoderMemory);
    if (!decoder.readHeader() || decoder.width() == 0 || decoder.height() == 0) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(decoder.width()), static_cast<int>(decoder.height())};
}

std::optional<ImageCodec::Dimensions> ImageCodec::dimensions(const std::vector<std::uint8_t>& data) {
    if (isPNG(data)) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
            return std::nullopt;
        }
        const std::optional<std::pair<int, int>> size = pngSize(image, data.size());
        png_image_free(&image);
        // PNG is not scaled, so the stored and decoded sizes are the same.
        return size ? std::optional(Dimensions{*size, *size}) : std::nullopt;
    }
    const std::optional<std::pair<int, int>> stored = jpegDimensions(data);
    // The INT_MAX minimums are decodeJPEG()'s defaults, so the plan and its decoded size match
    // what decode() uses. Only the header is examined, so damaged pixel data can still make
    // decode() fail.
    const auto plan = stored ? planJPEG(static_cast<std::uint64_t>(stored->first),
                                        static_cast<std::uint64_t>(stored->second), data.size(),
                                        std::numeric_limits<int>::max(), std::numeric_limits<int>::max())
                             : std::nullopt;
    return plan ? std::optional(Dimensions{*stored, plan->size}) : std::nullopt;
}

std::optional<Bitmap> ImageCodec::decodeJPEGCovering(const std::vector<std::uint8_t>& data, int minWidth,
                                                     int minHeight) {
    return noneWhenOutOfMemory([&]() -> std::optional<Bitmap> {
        return isJPEG(data) ? decodeJPEG(data, minWidth, minHeight) : std::nullopt;
    });
}

std::optional<Bitmap> ImageCodec::decodeJPEGRegion(const std::vector<std::uint8_t>& data, int x, int y, int width,
                                                   int height) {
    // Rejects negative values before readRegion() converts them to unsigned types.
    if (!isJPEG(data) || x < 0 || y < 0 || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return noneWhenOutOfMemory([&] { return readRegion(data, x, y, width, height); });
}

std::optional<std::vector<std::uint8_t>> ImageCodec::readFile(const std::filesystem::path& path) {
    return noneWhenOutOfMemory([&path]() -> std::optional<std::vector<std::uint8_t>> {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        // An empty file gives an empty vector, not none; decode() then finds no signature in it.
        return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
    });
}

std::optional<Bitmap> ImageCodec::decodeFile(const std::filesystem::path& path) {
    const std::optional<std::vector<std::uint8_t>> data = readFile(path);
    return data ? decode(*data) : std::nullopt;
}

// An empty result stands for both an empty bitmap and a failed encode.
std::vector<std::uint8_t> ImageCodec::encodeJPEG(const Bitmap& bitmap, double quality) {
    if (bitmap.empty()) {
        return {};
    }
    TurboHandle handle(tjInitCompress(), tjDestroy);
    // Rounded and then clamped, so 0.85 gives 85, and 0 gives 1, the lowest quality TurboJPEG
    // accepts.
    const int jpegQuality = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    // Left null so that TurboJPEG allocates the output itself; such a buffer must be released with
    // tjFree, on failure as well.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (!handle || tjCompress2(handle.get(), bitmap.rgba().data(), bitmap.width(), 0, bitmap.height(),
                               TJPF_RGBA, &buffer, &size, TJSAMP_420, jpegQuality,
                               TJFLAG_ACCURATEDCT) != 0) {
        tjFree(buffer);
        return {};
    }
    std::vector<std::uint8_t> data(buffer, buffer + size);
    tjFree(buffer);
    return data;
}

std::vector<std::uint8_t> ImageCodec::encodePNG(const Bitmap& bitmap) {
    if (bitmap.empty()) {
        return {};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width());
    image.height = static_cast<png_uint_32>(bitmap.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call writes into a vector of
    // that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.rgba().data(), 0, nullptr)) {
        return {};
    }
    std::vector<std::uint8_t> data(size);
    if (!png_image_write_to_memory(&image, data.data(), &size, 0, bitmap.rgba().data(), 0, nullptr)) {
        return {};
    }
    // The second call stores the number of bytes it really wrote in `size`, so the vector is
    // trimmed to that.
    data.resize(size);
    return data;
}

}  // namespace quelto
