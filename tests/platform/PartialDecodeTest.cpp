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

// What the photo reduction relies on to tell from a photo's top rows alone that its JPEG is too
// large: the JPEG of the top block rows is the start of the whole picture's JPEG (but for the
// height in the frame header) followed by at most four bytes of ending.
TEST(PartialDecodeTest, TheJPEGOfTheTopBlockRowsBeginsTheWholePicturesJPEG) {
    Bitmap smooth(333, 250);
    for (int y = 0; y < smooth.height(); ++y) {
        for (int x = 0; x < smooth.width(); ++x) {
            std::uint8_t* pixel = smooth.pixel(x, y);
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = static_cast<std::uint8_t>(x ^ y);
            pixel[3] = 255;
        }
    }
    for (const Bitmap& picture : {testing::noiseBitmap(1001, 300), smooth}) {
        for (const int rows : {16, 128}) {
            const std::vector<std::uint8_t> whole = ImageCodec::encodeJPEG(picture, 1.0);
            std::vector<std::uint8_t> top = ImageCodec::encodeJPEG(cropped(picture, 0, 0, picture.width(), rows), 1.0);
            ASSERT_GT(top.size(), 4u);
            ASSERT_LE(top.size() - 4, whole.size());
            // The frame header's height differs; everything before the ending must match.
            std::vector<std::uint8_t> start(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(top.size() - 4));
            for (std::size_t at = 0; at + 9 < start.size(); ++at) {
                if (start[at] == 0xFF && start[at + 1] == 0xC0) {
                    std::copy(top.begin() + static_cast<std::ptrdiff_t>(at) + 5, top.begin() + static_cast<std::ptrdiff_t>(at) + 7,
                              start.begin() + static_cast<std::ptrdiff_t>(at) + 5);
                    break;
                }
            }
            top.resize(top.size() - 4);
            EXPECT_EQ(top, start) << picture.width() << "x" << picture.height() << ", " << rows << " rows";
        }
    }
}

}  // namespace
}  // namespace quelto
