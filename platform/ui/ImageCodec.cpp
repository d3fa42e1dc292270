#include "ui/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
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

std::optional<Bitmap> decodeJPEG(const std::vector<std::uint8_t>& data) {
    TurboHandle handle(tjInitDecompress(), tjDestroy);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), data.data(), data.size(), &width, &height,
                                       &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0 || !withinPixelLimit(width, height)) {
        return std::nullopt;
    }
    Bitmap bitmap(width, height);
    // A progressive file of thousands of scans would hold the decoder for a minute.
    if (tjDecompress2(handle.get(), data.data(), data.size(), bitmap.rgba().data(), width, 0, height,
                      TJPF_RGBA, TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0) {
        return std::nullopt;
    }
    return bitmap;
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
