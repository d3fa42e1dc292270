#include "ui/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "foundation/OutOfMemory.h"

namespace quelto {

namespace {

bool isJPEG(const std::vector<std::uint8_t>& data) {
    return data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool isPNG(const std::vector<std::uint8_t>& data) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.size() > 8 && std::equal(kSignature, kSignature + 8, data.begin());
}

bool withinPixelLimit(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= ImageCodec::kMaxPixels;
}

using TurboHandle = std::unique_ptr<void, int (*)(tjhandle)>;

// The smallest size libjpeg-turbo decodes `width` by `height` to that still covers the minimum.
std::pair<int, int> coveringSize(int width, int height, int minWidth, int minHeight) {
    std::pair<int, int> best{width, height};
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const int scaledWidth = TJSCALED(width, factors[i]);
        const int scaledHeight = TJSCALED(height, factors[i]);
        if (scaledWidth >= minWidth && scaledHeight >= minHeight &&
            static_cast<std::int64_t>(scaledWidth) * scaledHeight < static_cast<std::int64_t>(best.first) * best.second) {
            best = {scaledWidth, scaledHeight};
        }
    }
    return best;
}

// The stored width and height the header declares.
std::optional<std::pair<int, int>> readHeader(tjhandle handle, const std::vector<std::uint8_t>& data) {
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (!handle || tjDecompressHeader3(handle, data.data(), data.size(), &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

// At full size unless a smaller minimum size is given.
std::optional<Bitmap> decodeJPEG(const std::vector<std::uint8_t>& data, int minWidth = std::numeric_limits<int>::max(),
                                 int minHeight = std::numeric_limits<int>::max()) {
    TurboHandle handle(tjInitDecompress(), tjDestroy);
    const std::optional<std::pair<int, int>> size = readHeader(handle.get(), data);
    if (!size || !withinPixelLimit(size->first, size->second)) {
        return std::nullopt;
    }
    const auto [scaledWidth, scaledHeight] = coveringSize(size->first, size->second, minWidth, minHeight);
    Bitmap bitmap(scaledWidth, scaledHeight);
    // A progressive file of thousands of scans would hold the decoder for a minute.
    if (tjDecompress2(handle.get(), data.data(), data.size(), bitmap.rgba().data(), scaledWidth, 0, scaledHeight,
                      TJPF_RGBA, TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0) {
        return std::nullopt;
    }
    return bitmap;
}

constexpr int kWindowMargin = 16;

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct JPEGErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JPEGErrors*>(info->err)->jump, 1); }

void dropMessage(j_common_ptr) {}

// Fills `region` with the stored pixels from (x, y) on, as the decoder TurboJPEG uses gives
// them (accurate DCT, smooth upsampling); false on any error or an unsupported file. Only C
// objects live in this frame, since an error jumps back into it.
bool readRegion(const std::vector<std::uint8_t>& data, int x, int y, Bitmap& region, std::vector<std::uint8_t>& row) {
    jpeg_decompress_struct info{};
    JPEGErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnError;
    errors.manager.output_message = dropMessage;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    const bool usable = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && !info.progressive_mode &&
                        (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE) &&
                        withinPixelLimit(info.image_width, info.image_height) &&
                        static_cast<std::uint64_t>(x) + region.width() <= info.image_width &&
                        static_cast<std::uint64_t>(y) + region.height() <= info.image_height;
    if (!usable) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    // Smooth upsampling treats a window's sides as the picture's edges, so the window reaches
    // a block past the region on either side; it starts at a block column's edge.
    const JDIMENSION wanted = static_cast<JDIMENSION>(std::max(0, x - kWindowMargin));
    JDIMENSION left = wanted;
    JDIMENSION span = std::min<JDIMENSION>(info.image_width - wanted,
                                           static_cast<JDIMENSION>(x - wanted + region.width() + kWindowMargin));
    jpeg_crop_scanline(&info, &left, &span);
    jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(y));
    row.resize(static_cast<std::size_t>(span) * 4);
    for (int line = 0; line < region.height(); ++line) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        const auto from = row.begin() + (static_cast<std::ptrdiff_t>(x) - left) * 4;
        std::copy(from, from + static_cast<std::ptrdiff_t>(region.width()) * 4, region.pixel(0, line));
    }
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<Bitmap> decodePNG(const std::vector<std::uint8_t>& data) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        return std::nullopt;
    }
    // Freed on every way out, also when the pixels cannot be allocated.
    const std::unique_ptr<png_image, void (*)(png_imagep)> reading(&image, png_image_free);
    if (!withinPixelLimit(image.width, image.height)) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, bitmap.rgba().data(), 0, nullptr)) {
        return std::nullopt;
    }
    return bitmap;
}

// Big- or little-endian reads inside `data`, none past its end.
class ByteReader {
public:
    ByteReader(const std::vector<std::uint8_t>& data, std::size_t start, bool bigEndian)
        : data_(data), start_(start), bigEndian_(bigEndian) {}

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
    if (tiff + 8 > data.size() || data[tiff] != data[tiff + 1] || (data[tiff] != 'M' && data[tiff] != 'I')) {
        return std::nullopt;
    }
    const ByteReader reader(data, tiff, data[tiff] == 'M');
    const std::optional<std::uint32_t> directory = reader.read(4, 4);
    const std::optional<std::uint32_t> entries = directory ? reader.read(*directory, 2) : std::nullopt;
    for (std::uint32_t i = 0; entries && i < *entries; ++i) {
        const std::size_t entry = *directory + 2 + static_cast<std::size_t>(i) * 12;
        const std::optional<std::uint32_t> tag = reader.read(entry, 2);
        if (!tag) {
            return std::nullopt;
        }
        if (*tag == kOrientationTag) {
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
    while (at + 4 <= data.size() && data[at] == 0xFF && data[at + 1] != 0xDA) {
        const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
        const std::size_t body = at + 4;
        if (length < 2 || body + length - 2 > data.size()) {
            return std::nullopt;
        }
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

std::optional<std::pair<int, int>> ImageCodec::jpegDimensions(const std::vector<std::uint8_t>& data) {
    if (!isJPEG(data)) {
        return std::nullopt;
    }
    TurboHandle handle(tjInitDecompress(), tjDestroy);
    return readHeader(handle.get(), data);
}

std::optional<Bitmap> ImageCodec::decodeJPEGCovering(const std::vector<std::uint8_t>& data, int minWidth,
                                                     int minHeight) {
    return noneWhenOutOfMemory([&]() -> std::optional<Bitmap> {
        return isJPEG(data) ? decodeJPEG(data, minWidth, minHeight) : std::nullopt;
    });
}

std::optional<Bitmap> ImageCodec::decodeJPEGRegion(const std::vector<std::uint8_t>& data, int x, int y, int width,
                                                   int height) {
    if (!isJPEG(data) || x < 0 || y < 0 || width <= 0 || height <= 0 || !withinPixelLimit(width, height)) {
        return std::nullopt;
    }
    return noneWhenOutOfMemory([&]() -> std::optional<Bitmap> {
        Bitmap region(width, height);
        std::vector<std::uint8_t> row;
        return readRegion(data, x, y, region, row) ? std::optional(std::move(region)) : std::nullopt;
    });
}

std::optional<std::vector<std::uint8_t>> ImageCodec::readFile(const std::filesystem::path& path) {
    return noneWhenOutOfMemory([&path]() -> std::optional<std::vector<std::uint8_t>> {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
    });
}

std::optional<Bitmap> ImageCodec::decodeFile(const std::filesystem::path& path) {
    const std::optional<std::vector<std::uint8_t>> data = readFile(path);
    return data ? decode(*data) : std::nullopt;
}

std::vector<std::uint8_t> ImageCodec::encodeJPEG(const Bitmap& bitmap, double quality) {
    if (bitmap.empty()) {
        return {};
    }
    TurboHandle handle(tjInitCompress(), tjDestroy);
    const int jpegQuality = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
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
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.rgba().data(), 0, nullptr)) {
        return {};
    }
    std::vector<std::uint8_t> data(size);
    if (!png_image_write_to_memory(&image, data.data(), &size, 0, bitmap.rgba().data(), 0, nullptr)) {
        return {};
    }
    data.resize(size);
    return data;
}

}  // namespace quelto
