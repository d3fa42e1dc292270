#pragma once
// Pictures made at test time: random noise (which JPEG cannot shrink much, so files are large),
// files carrying an Exif orientation, and picture answers of the fake server.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/FakeServer.h"
#include "ui/Bitmap.h"

namespace quelto::testing {

// Opaque random pixels, the same for the same seed.
Bitmap noiseBitmap(int width, int height, unsigned seed = 1);

// A JPEG of `bitmap` at `quality` whose Exif data records `orientation` (1 to 8).
std::vector<std::uint8_t> jpegWithOrientation(const Bitmap& bitmap, int orientation, double quality = 0.9);

// A PNG answer of `width` by `height` pixels (costing width * height * 4 bytes decoded),
// optionally held until the server's release().
FakeResponse pictureAnswer(int width, int height, bool held = false);

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

}  // namespace quelto::testing
