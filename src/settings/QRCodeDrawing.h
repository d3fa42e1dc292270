#pragma once
// Draws a text as a QR code with libqrencode: the smallest version that holds it, error
// correction level L, 8-bit and case-sensitive. The picture is a square of `side` pixels that
// starts transparent; dark modules are black, light ones and a quiet zone of 3 modules on each
// side stay transparent. A module is side / (modules + 6) pixels, not rounded to whole pixels:
// a pixel a module covers in part is as opaque as the part covered. Any thread.

#include <memory>
#include <string>

namespace quelto {

class UIImage;

class QRCodeDrawing {
public:
    static constexpr int kQuietModules = 3;
    // A larger picture is not drawn.
    static constexpr int kMaxSide = 4096;

    // None for an empty text, a text that does not fit a QR code, or a side out of range.
    // `scale`: pixels per point of the picture.
    static std::shared_ptr<UIImage> drawing(const std::string& text, int side, double scale = 1);
};

}  // namespace quelto
