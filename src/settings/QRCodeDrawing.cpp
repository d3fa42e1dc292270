/*
 * Turns a text into a square picture by working out, for each pixel, how much of its area dark
 * modules cover, and storing that as opacity. moduleShares solves this along one axis, and drawing
 * uses the same result for rows and columns because code and picture are both square.
 */
#include "settings/QRCodeDrawing.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/Bitmap.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

// What one pixel of a row (or column) covers of the modules it meets: each module's index and
// the length of the pixel it covers.
struct ModuleShare {
    int module;
    double share;
};

// For each of `side` pixels, its shares of the `modules` modules laid from the quiet zone on.
std::vector<std::vector<ModuleShare>> moduleShares(int side, int modules, double moduleSize) {
    std::vector<std::vector<ModuleShare>> shares(static_cast<std::size_t>(side));
    for (int pixel = 0; pixel < side; ++pixel) {
        // Subtracting the quiet zone makes the indexes negative there, and the loop's bounds drop
        // those and the ones past the last module. With 40 pixels and 21 modules a module is 40 /
        // 27 = 1.48 wide; pixel 4 meets indexes -1 and 0, and module 0 starts at 4.44, so its
        // share is 0.56.
        const int first = static_cast<int>(std::floor(pixel / moduleSize)) - QRCodeDrawing::kQuietModules;
        const int last = static_cast<int>(std::floor((pixel + 1) / moduleSize)) - QRCodeDrawing::kQuietModules;
        for (int module = std::max(first, 0); module <= std::min(last, modules - 1); ++module) {
            const double start = (module + QRCodeDrawing::kQuietModules) * moduleSize;
            const double share = std::min<double>(pixel + 1, start + moduleSize) - std::max<double>(pixel, start);
            // A pixel that ends exactly where a module starts meets it with a share of zero.
            if (share > 0) {
                shares[static_cast<std::size_t>(pixel)].push_back({module, share});
            }
        }
    }
    return shares;
}

}  // namespace

std::shared_ptr<UIImage> QRCodeDrawing::drawing(const std::string& text, int side, double scale) {
    if (text.empty() || side <= 0 || side > kMaxSide || scale <= 0) {
        return nullptr;
    }
    // The library allocates the code, so its own QRcode_free must release it on each way out. A
    // null result means that no code could be made.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), QRcode_free);
    if (!code || code->width <= 0) {
        return nullptr;
    }
    const int modules = code->width;
    const auto shares = moduleShares(side, modules, static_cast<double>(side) / (modules + 2 * kQuietModules));
    Bitmap pixels(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            double dark = 0;
            for (const ModuleShare& row : shares[static_cast<std::size_t>(y)]) {
                for (const ModuleShare& column : shares[static_cast<std::size_t>(x)]) {
                    // libqrencode stores the modules row by row, one byte each, and the lowest bit
                    // says dark; the other bits must be masked off.
                    if ((code->data[row.module * modules + column.module] & 1) != 0) {
                        dark += row.share * column.share;
                    }
                }
            }
            // Only the alpha channel is written. The cap keeps rounding errors in the sum from
            // passing 255. A pixel covered 0.56 by 0.56 by one dark module gets about 0.31 of 255,
            // which is 79.
            pixels.pixel(x, y)[3] = static_cast<std::uint8_t>(std::lround(std::min(dark, 1.0) * 255));
        }
    }
    return std::make_shared<UIImage>(std::move(pixels), scale);
}

}  // namespace quelto
