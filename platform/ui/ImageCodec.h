#pragma once
// JPEG and PNG decoding and encoding. Decoding never throws and never trusts a header: a
// picture declaring more than kMaxPixels, or more pixels than its bytes can code, fails before
// anything is allocated; a JPEG needing more decoder memory or scans than its limits, one the
// decoder warns about, or a picture that memory cannot hold fails with no picture. A JPEG far
// larger than any screen needs decodes smaller (see kMaxDecodedPixels); everything that
// describes a picture's decoded size (`dimensions`) says what decode() gives.

#include <cstddef>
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
    // The most pixels a byte of a real file can code. Huffman-coded JPEG spends at least one
    // bit on every 8x8 block of its full-resolution component (so 512 pixels a byte; an
    // arithmetic-coded file beyond that is refused as well); deflate packs at most 1,032 bytes
    // of rows into one, and a row byte holds at most 8 pixels.
    static constexpr std::uint64_t kMaxJPEGPixelsPerByte = 512;
    static constexpr std::uint64_t kMaxPNGPixelsPerByte = 8 * 1032;
    // A larger JPEG decodes at the largest scale of n/8 that fits: 32 Mi pixels (128 MB) are
    // four 4K screens' worth. PNG has no such scale and decodes whole.
    static constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 25;
    // The JPEG decoder's own memory: a progressive file keeps every coefficient of the picture
    // (2 bytes a pixel per full-size component), so one that needs more fails.
    static constexpr std::size_t kMaxDecoderMemory = std::size_t{256} << 20;
    // Each scan of a progressive JPEG goes over the whole picture: at most kMaxScans, and no
    // more than kMaxScanPixels / (width x height), about a third of a second's work.
    static constexpr int kMaxScans = 500;
    static constexpr std::uint64_t kMaxScanPixels = 1'000'000'000;

    struct Dimensions {
        std::pair<int, int> stored;   // width and height as the header declares them
        std::pair<int, int> decoded;  // those of what decode() gives
    };

    // The pixels of a JPEG or PNG, or none when the data is neither.
    static std::optional<Bitmap> decode(const std::vector<std::uint8_t>& data);
    static std::optional<Bitmap> decodeFile(const std::filesystem::path& path);
    // A JPEG's or PNG's sizes, read from its header alone; none when decode() would refuse the
    // header.
    static std::optional<Dimensions> dimensions(const std::vector<std::uint8_t>& data);
    // The stored width and height a JPEG's header declares, or none.
    static std::optional<std::pair<int, int>> jpegDimensions(const std::vector<std::uint8_t>& data);
    // The pixels of a JPEG decoded at the smallest scale libjpeg-turbo offers whose width and
    // height are at least the given ones (full size when no smaller scale covers them, and
    // never above kMaxDecodedPixels): the decoder skips the detail the scale drops, so a large
    // photo wanted small decodes fast.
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
