#pragma once
// Pictures made at test time: random noise (which JPEG cannot shrink much, so files are large),
// files carrying an Exif orientation, hostile files, and picture answers of the fake server.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/FakeServer.h"
#include "ui/Bitmap.h"

namespace quelto::testing {

// Opaque random pixels, the same for the same seed.
Bitmap noiseBitmap(int width, int height, unsigned seed = 1);

// Opaque red on the left half, opaque blue on the right: which way up it is drawn shows even
// after JPEG coding and stretching.
Bitmap redBlueBitmap(int width, int height);

// A JPEG of `bitmap` at `quality` whose Exif data records `orientation` (1 to 8).
std::vector<std::uint8_t> jpegWithOrientation(const Bitmap& bitmap, int orientation, double quality = 0.9);

// `picture` (a PNG or JPEG) whose header claims `width` by `height` pixels: a file of a few
// hundred bytes that a decoder trusting the header would allocate gigabytes for.
std::vector<std::uint8_t> withDeclaredSize(std::vector<std::uint8_t> picture, std::uint16_t width,
                                           std::uint16_t height);

// A small progressive JPEG whose last scan is repeated until it has `scans` scans.
std::vector<std::uint8_t> progressiveJPEGWithScans(int scans);

// A PNG answer of `width` by `height` pixels (costing width * height * 4 bytes decoded),
// optionally held until the server's release().
FakeResponse pictureAnswer(int width, int height, bool held = false);

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

}  // namespace quelto::testing
