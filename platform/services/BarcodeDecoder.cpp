/*
 * Reads barcodes by cutting a rectangle out of RGBA pixels, turning it into a tightly packed grey
 * picture and handing that to ZBar. The overload without a region passes the whole picture to the
 * other one. Size checks and clipping come first, because the grey conversion indexes the pixels
 * without checking bounds. The symbols found are copied into results and filtered last. Nothing is
 * kept between calls: grey buffer, scanner and image are made anew each time.
 */
#include "services/BarcodeDecoder.h"

#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace quelto {

namespace {

// Types without a case of their own become Other, so such a code is still returned with its text
// instead of being dropped.
BarcodeFormat barcodeFormatOf(zbar::zbar_symbol_type_t type) {
    switch (type) {
        case zbar::ZBAR_QRCODE:
            return BarcodeFormat::QRCode;
        case zbar::ZBAR_EAN13:
            return BarcodeFormat::EAN13;
        case zbar::ZBAR_EAN8:
            return BarcodeFormat::EAN8;
        case zbar::ZBAR_UPCA:
            return BarcodeFormat::UPCA;
        case zbar::ZBAR_UPCE:
            return BarcodeFormat::UPCE;
        case zbar::ZBAR_CODE39:
            return BarcodeFormat::Code39;
        case zbar::ZBAR_CODE128:
            return BarcodeFormat::Code128;
        default:
            return BarcodeFormat::Other;
    }
}

// One byte of luminance a pixel, the pixel laid over white.
std::vector<std::uint8_t> luminanceOf(const Bitmap& pixels, int left, int top, int width, int height) {
    // Both factors are widened before multiplying, so the product is not computed in int.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::vector<std::uint8_t>& rgba = pixels.rgba();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The rectangle must already lie inside the picture. In a picture 100 pixels wide,
            // with left 10 and top 2, the first pixel is at (2 * 100 + 10) * 4 = byte 840.
            const std::size_t at = (static_cast<std::size_t>(top + y) * pixels.width() + (left + x)) * 4;
            const int alpha = rgba[at + 3];
            // The weights add up to 1000, so pure white stays 255 and the sum stays far within
            // int.
            const int luma = (299 * rgba[at] + 587 * rgba[at + 1] + 114 * rgba[at + 2]) / 1000;
            // Luma 100 at alpha 51 gives (5100 + 255 * 204) / 255 = 224; alpha 0 gives 255, plain
            // white.
            grey[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((luma * alpha + 255 * (255 - alpha)) / 255);
        }
    }
    return grey;
}

}  // namespace

std::vector<BarcodeResult> BarcodeDecoder::decode(const Bitmap& pixels) {
    return decode(pixels, CGRectMake(0, 0, pixels.width(), pixels.height()));
}

std::vector<BarcodeResult> BarcodeDecoder::decode(const Bitmap& pixels, CGRect region) {
    // Multiplied as long long so that large sides cannot overflow int. A buffer shorter than four
    // bytes a pixel is turned away, since the conversion would read past its end.
    if (pixels.empty() || static_cast<long long>(pixels.width()) * pixels.height() > kMaxPixels ||
        pixels.rgba().size() < static_cast<std::size_t>(pixels.width()) * pixels.height() * 4) {
        return {};
    }
    // Rounding outwards keeps pixels the region only partly covers: x 10.4 with width 5.2 gives
    // left 10 and right 16. Right and bottom are clamped from left and top up, so a region outside
    // the picture ends with a zero side, not a negative one.
    const int left = std::clamp(static_cast<int>(std::floor(region.origin.x)), 0, pixels.width());
    const int top = std::clamp(static_cast<int>(std::floor(region.origin.y)), 0, pixels.height());
    const int right = std::clamp(static_cast<int>(std::ceil(region.origin.x + region.size.width)), left, pixels.width());
    const int bottom = std::clamp(static_cast<int>(std::ceil(region.origin.y + region.size.height)), top, pixels.height());
    if (right - left < 1 || bottom - top < 1) {
        return {};
    }
    // Declared before the image, which points into it, so it is destroyed after the image.
    const std::vector<std::uint8_t> grey = luminanceOf(pixels, left, top, right - left, bottom - top);

    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(zbar::zbar_image_scanner_create(),
                                                                                       zbar::zbar_image_scanner_destroy);
    std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> image(zbar::zbar_image_create(), zbar::zbar_image_destroy);
    if (!scanner || !image) {
        return {};
    }
    // Every format, so any barcode is told apart from a QR code.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    // A code shown light on dark is read on a second pass over the inverted picture.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_TEST_INVERTED, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    // Y800 is one grey byte a pixel with no padding between rows, which is the layout luminanceOf
    // fills.
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
    // ZBar only reads the bytes; they stay ours (no cleanup handler).
    zbar::zbar_image_set_data(image.get(), grey.data(), grey.size(), nullptr);
    std::vector<BarcodeResult> results;
    // Zero means no symbol and a negative value an error; both give an empty list.
    if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0) {
        return results;
    }
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get()); symbol != nullptr;
         symbol = zbar::zbar_symbol_next(symbol)) {
        const unsigned length = zbar::zbar_symbol_get_data_length(symbol);
        const char* data = zbar::zbar_symbol_get_data(symbol);
        if (data == nullptr || length > kMaxTextBytes) {
            continue;
        }
        // Built from the length, not up to a terminator, so zero bytes inside a binary QR code are
        // kept.
        results.push_back({barcodeFormatOf(zbar::zbar_symbol_get_type(symbol)), std::string(data, length)});
    }
    // The weak-checked linear codes (interleaved 2 of 5, DataBar, Codabar) find short numbers in
    // a QR code's modules: beside a QR code, only the QR codes count.
    if (std::any_of(results.begin(), results.end(), [](const auto& found) { return found.format == BarcodeFormat::QRCode; })) {
        // An EAN-13 found beside a QR code is dropped; with no QR code the list stays as it is.
        std::erase_if(results, [](const auto& found) { return found.format != BarcodeFormat::QRCode; });
    }
    return results;
}

}  // namespace quelto
