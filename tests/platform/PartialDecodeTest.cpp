// Decoding a JPEG smaller or only in part: the scaled picture covers the size asked for, and a
// region is exactly that part of the full decode.

#include <gtest/gtest.h>

#include "support/TestPictures.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

// The pixels of `bitmap` inside the rectangle.
Bitmap cropped(const Bitmap& bitmap, int x, int y, int width, int height) {
    Bitmap part(width, height);
    for (int row = 0; row < height; ++row) {
        const auto from = bitmap.rgba().begin() + (static_cast<std::ptrdiff_t>(y + row) * bitmap.width() + x) * 4;
        std::copy(from, from + static_cast<std::ptrdiff_t>(width) * 4, part.pixel(0, row));
    }
    return part;
}

TEST(PartialDecodeTest, AScaledDecodeIsTheSmallestOfferedScaleThatCoversTheSize) {
    const std::vector<std::uint8_t> jpeg = ImageCodec::encodeJPEG(testing::noiseBitmap(1000, 750), 0.9);
    const struct {
        int minWidth;
        int minHeight;
        int width;
        int height;
    } cases[] = {
        {853, 640, 875, 657},   // 7/8; 3/4 gives 750 x 563
        {500, 375, 500, 375},   // exactly 1/2
        {501, 375, 625, 469},   // one pixel more needs 5/8
        {1, 1, 125, 94},        // 1/8 is the smallest offered
        {2000, 10, 1000, 750},  // larger than the picture: full size
    };
    for (const auto& c : cases) {
        const std::optional<Bitmap> scaled = ImageCodec::decodeJPEGCovering(jpeg, c.minWidth, c.minHeight);
        ASSERT_TRUE(scaled) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(scaled->width(), c.width) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(scaled->height(), c.height) << c.minWidth << "x" << c.minHeight;
    }
    EXPECT_FALSE(ImageCodec::decodeJPEGCovering(ImageCodec::encodePNG(testing::noiseBitmap(8, 8)), 1, 1));
}

TEST(PartialDecodeTest, ARegionIsExactlyThatPartOfTheFullDecode) {
    const Bitmap pixels = testing::noiseBitmap(1000, 750);
    const Bitmap grey = [&] {
        Bitmap flat = pixels;
        for (int y = 0; y < flat.height(); ++y) {
            for (int x = 0; x < flat.width(); ++x) {
                std::fill(flat.pixel(x, y), flat.pixel(x, y) + 3, flat.pixel(x, y)[0]);
            }
        }
        return flat;
    }();
    for (const std::vector<std::uint8_t>& jpeg :
         {ImageCodec::encodeJPEG(pixels, 0.9), testing::jpegWithOrientation(grey, 6, 0.8)}) {
        const Bitmap full = *ImageCodec::decode(jpeg);
        const struct {
            int x, y, width, height;
        } cases[] = {
            {0, 0, 1000, 128}, {0, 622, 1000, 128}, {0, 0, 128, 750}, {872, 0, 128, 750}, {13, 37, 201, 99},
        };
        for (const auto& c : cases) {
            const std::optional<Bitmap> region = ImageCodec::decodeJPEGRegion(jpeg, c.x, c.y, c.width, c.height);
            ASSERT_TRUE(region) << c.x << "," << c.y;
            EXPECT_EQ(region->rgba(), cropped(full, c.x, c.y, c.width, c.height).rgba()) << c.x << "," << c.y;
        }
        EXPECT_FALSE(ImageCodec::decodeJPEGRegion(jpeg, 900, 0, 101, 10)) << "past the right edge";
        EXPECT_FALSE(ImageCodec::decodeJPEGRegion(jpeg, 0, -1, 10, 10));
    }
    EXPECT_FALSE(ImageCodec::decodeJPEGRegion(testing::progressiveJPEGWithScans(3), 0, 0, 1, 1));
    EXPECT_FALSE(ImageCodec::decodeJPEGRegion({0xFF, 0xD8, 0xFF, 0xE0, 0, 2}, 0, 0, 1, 1)) << "cut short";
}

}  // namespace
}  // namespace quelto
