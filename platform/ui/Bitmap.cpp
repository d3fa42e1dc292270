#include "ui/Bitmap.h"

#include <stdexcept>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

namespace quelto {

Bitmap::Bitmap(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<std::size_t>(width) * height * 4, 0) {}

Bitmap::Bitmap(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    if (rgba_.size() != static_cast<std::size_t>(width) * height * 4) {
        throw std::invalid_argument("Bitmap: pixel data does not match its size");
    }
}

Bitmap Bitmap::resized(int width, int height) const {
    // A picture already that size (an @2x resource shown at its own size) is taken as it is:
    // resampling it would cost a pass over every pixel and soften it.
    if (width == width_ && height == height_) {
        return *this;
    }
    Bitmap result(width, height);
    if (empty() || result.empty()) {
        return result;
    }
    stbir_resize_uint8(rgba_.data(), width_, height_, 0, result.rgba_.data(), width, height, 0, 4);
    return result;
}

}  // namespace quelto
