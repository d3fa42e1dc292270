#pragma once
// Decoded pixels: 8-bit RGBA, row by row, no padding.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelto {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height);
    Bitmap(int width, int height, std::vector<std::uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    std::vector<std::uint8_t>& rgba() { return rgba_; }
    std::uint8_t* pixel(int x, int y) { return rgba_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4; }

    // The picture stretched to `width` by `height` pixels (aspect ratio not kept).
    Bitmap resized(int width, int height) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace quelto
