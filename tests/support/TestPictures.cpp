#include "support/TestPictures.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "ui/ImageCodec.h"

namespace quelto::testing {

Bitmap noiseBitmap(int width, int height, unsigned seed) {
    Bitmap bitmap(width, height);
    std::minstd_rand random(seed);
    std::vector<std::uint8_t>& pixels = bitmap.rgba();
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const auto value = static_cast<std::uint32_t>(random());
        pixels[i] = static_cast<std::uint8_t>(value);
        pixels[i + 1] = static_cast<std::uint8_t>(value >> 8);
        pixels[i + 2] = static_cast<std::uint8_t>(value >> 16);
        pixels[i + 3] = 255;
    }
    return bitmap;
}

// An APP1 segment with a big-endian TIFF header and one directory holding the orientation.
std::vector<std::uint8_t> jpegWithOrientation(const Bitmap& bitmap, int orientation, double quality) {
    std::vector<std::uint8_t> jpeg = ImageCodec::encodeJPEG(bitmap, quality);
    const std::vector<std::uint8_t> tiff = {
        'M', 'M', 0, 42, 0, 0, 0, 8,                                       // header, directory at 8
        0, 1,                                                              // one entry
        0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation), 0, 0,  // SHORT
        0, 0, 0, 0,                                                        // no next directory
    };
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

FakeResponse pictureAnswer(int width, int height, bool held) {
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(Bitmap(width, height));
    FakeResponse response;
    response.body.assign(png.begin(), png.end());
    response.contentType = "image/png";
    response.held = held;
    return response;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) {
        throw std::runtime_error("test picture not written: " + path.string());
    }
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace quelto::testing
