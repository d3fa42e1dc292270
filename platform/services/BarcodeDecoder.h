#pragma once
// Finds barcodes in pixels with ZBar: QR codes and every one-dimensional code it reads; where a
// QR code is found, only QR codes are given (a linear code read in its modules is none). A QR
// code's text is given as the bytes it holds, unconverted. Pixels are read as the luminance of
// each pixel laid over white, so transparent parts count as light; a code shown light on dark
// is read too. Any thread.

#include <string>
#include <vector>

#include "ui/Bitmap.h"
#include "ui/CGGeometry.h"

namespace quelto {

enum class BarcodeFormat { QRCode, EAN13, EAN8, UPCA, UPCE, Code39, Code128, Other };

struct BarcodeResult {
    BarcodeFormat format = BarcodeFormat::Other;
    std::string text;
};

class BarcodeDecoder {
public:
    // A larger picture is not searched (a camera frame is far smaller).
    static constexpr long long kMaxPixels = 4096LL * 4096LL;
    // A code holds at most a few kilobytes; longer data is not taken.
    static constexpr std::size_t kMaxTextBytes = 8192;

    // The codes found in `region` (pixels, clipped to the picture), in ZBar's order: the QR
    // codes when there are any.
    static std::vector<BarcodeResult> decode(const Bitmap& pixels, CGRect region);
    static std::vector<BarcodeResult> decode(const Bitmap& pixels);
};

}  // namespace quelto
