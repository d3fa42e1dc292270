#pragma once
// JPEG and PNG decoding and encoding.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "ui/Bitmap.h"

namespace quelto {

class ImageCodec {
public:
    // The pixels of a JPEG or PNG, or none when the data is neither.
    static std::optional<Bitmap> decode(const std::vector<std::uint8_t>& data);
    static std::optional<Bitmap> decodeFile(const std::filesystem::path& path);

    // The orientation a JPEG's Exif data records (1 to 8, as Exif numbers them), if any.
    static std::optional<int> exifOrientation(const std::vector<std::uint8_t>& data);

    // `quality` from 0 (smallest) to 1 (best), as the platform's JPEG representation takes it.
    static std::vector<std::uint8_t> encodeJPEG(const Bitmap& bitmap, double quality);
    static std::vector<std::uint8_t> encodePNG(const Bitmap& bitmap);
};

}  // namespace quelto
