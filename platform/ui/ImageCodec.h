#pragma once
// JPEG and PNG decoding and encoding. Decoding never throws: a picture whose header declares
// more than kMaxPixels, a progressive JPEG with too many scans, or one that memory cannot hold
// fails with no picture.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "ui/Bitmap.h"

namespace quelto {

class ImageCodec {
public:
    // Well above any camera's pictures (the largest take 200 million pixels), yet refusing the
    // gigabytes a few dozen hostile bytes can declare.
    static constexpr std::uint64_t kMaxPixels = 300'000'000;

    // The pixels of a JPEG or PNG, or none when the data is neither.
    static std::optional<Bitmap> decode(const std::vector<std::uint8_t>& data);
    static std::optional<Bitmap> decodeFile(const std::filesystem::path& path);
    // The stored width and height a JPEG's header declares, or none.
    static std::optional<std::pair<int, int>> jpegDimensions(const std::vector<std::uint8_t>& data);
    // The pixels of a JPEG decoded at the smallest scale libjpeg-turbo offers whose width and
    // height are at least the given ones (full size when no smaller scale covers them): the
    // decoder skips the detail the scale drops, so a large photo wanted small decodes fast.
    static std::optional<Bitmap> decodeJPEGCovering(const std::vector<std::uint8_t>& data, int minWidth,
                                                    int minHeight);
    // The stored pixels of a sequential JPEG inside the given rectangle, the same as those of a
    // full decode, decoding only the rows down to its bottom and the block columns it spans.
    // None for a progressive or CMYK file, or a rectangle outside the picture.
    static std::optional<Bitmap> decodeJPEGRegion(const std::vector<std::uint8_t>& data, int x, int y, int width,
                                                  int height);
    // A file's bytes, or none when it cannot be read.
    static std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path);

    // The orientation a JPEG's Exif data records (1 to 8, as Exif numbers them), if any.
    static std::optional<int> exifOrientation(const std::vector<std::uint8_t>& data);

    // `quality` from 0 (smallest) to 1 (best), as the platform's JPEG representation takes it.
    static std::vector<std::uint8_t> encodeJPEG(const Bitmap& bitmap, double quality);
    static std::vector<std::uint8_t> encodePNG(const Bitmap& bitmap);
};

}  // namespace quelto
