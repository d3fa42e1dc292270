// Pictures stored as printing inks (CMYK, and Adobe's inverted CMYK and YCCK) decode to the
// colours they show.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TestPictures.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto {
namespace {

struct Colour {
    const char* name;
    std::uint8_t red, green, blue;
};

// The picture's width and the checks both follow this list's length, so a patch added here is
// drawn and tested too.
constexpr Colour kPatches[] = {
    {"red", 220, 30, 40}, {"green", 20, 180, 60}, {"blue", 40, 60, 200},
    {"grey", 128, 128, 128}, {"white", 255, 255, 255}, {"black", 0, 0, 0},
};
// Two JPEG blocks of 8 pixels, which also covers a full unit where colour is stored at half size
// both ways.
constexpr int kPatch = 16;

// The patches side by side, each a whole number of blocks so JPEG keeps them flat.
Bitmap patches() {
    Bitmap bitmap(kPatch * static_cast<int>(std::size(kPatches)), kPatch);
    for (int x = 0; x < bitmap.width(); ++x) {
        for (int y = 0; y < kPatch; ++y) {
            // Columns 0 to 15 take the first colour, 16 to 31 the second: x = 20 gives index 1.
            const Colour& colour = kPatches[x / kPatch];
            std::uint8_t* pixel = bitmap.pixel(x, y);
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = 255;
        }
    }
    return bitmap;
}

TEST(InkPicturesTest, EveryFormOfInkDecodesToTheColoursItShows) {
    const struct {
        const char* name;
        testing::InkForm form;
    } forms[] = {
        {"CMYK", testing::InkForm::PlainCMYK},
        {"Adobe's inverted CMYK", testing::InkForm::AdobeCMYK},
        {"Adobe's YCCK", testing::InkForm::AdobeYCCK},
    };
    // White and black make a missed inversion plain, since each would come out as the other.
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const std::vector<std::uint8_t> jpeg = testing::inkJPEG(patches(), form.form);
        std::optional<Bitmap> decoded = ImageCodec::decode(jpeg);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width(), patches().width());
        for (std::size_t i = 0; i < std::size(kPatches); ++i) {
            const Colour& colour = kPatches[i];
            // Reads the middle of the patch, away from its neighbours' edges: the third one at x =
            // 40, y = 8.
            const std::uint8_t* pixel = decoded->pixel(static_cast<int>(i) * kPatch + kPatch / 2, kPatch / 2);
            // JPEG is lossy and the ink conversion rounds, so each channel may be off by up to 4.
            EXPECT_NEAR(pixel[0], colour.red, 4) << colour.name;
            EXPECT_NEAR(pixel[1], colour.green, 4) << colour.name;
            EXPECT_NEAR(pixel[2], colour.blue, 4) << colour.name;
            // Exact, unlike the colours: ink pictures carry no transparency.
            EXPECT_EQ(pixel[3], 255) << colour.name;
        }
        EXPECT_TRUE(UIImage::imageWithData(jpeg));
        EXPECT_EQ(ImageCodec::dimensions(jpeg)->decoded, std::pair(decoded->width(), decoded->height()));
    }
}

}  // namespace
}  // namespace quelto
