#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto {
namespace {

TEST(HostilePicturesTest, AHeaderDeclaringMorePixelsThanTheLimitGivesNoPicture) {
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(testing::noiseBitmap(4, 4));
    const std::vector<std::uint8_t> jpeg = ImageCodec::encodeJPEG(testing::noiseBitmap(16, 16), 0.9);
    const struct {
        const char* what;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"PNG of 65,000 x 65,000", testing::withDeclaredSize(png, 65000, 65000)},
        {"JPEG of 65,000 x 65,000", testing::withDeclaredSize(jpeg, 65000, 65000)},
        {"JPEG of 20,000 x 20,000", testing::withDeclaredSize(jpeg, 20000, 20000)},
        {"PNG just over the limit", testing::withDeclaredSize(png, 17321, 17321)},
    };
    testing::TempDir folder;
    for (const auto& c : cases) {
        EXPECT_LT(c.data.size(), 1000u) << c.what;
        EXPECT_EQ(ImageCodec::decode(c.data), std::nullopt) << c.what;
        EXPECT_EQ(UIImage::imageWithData(c.data), nullptr) << c.what;
        testing::writeFile(folder.path() / "cached", c.data);
        EXPECT_EQ(UIImage::imageWithContentsOfFile(folder.path() / "cached"), nullptr) << c.what;
    }
    // Only the declared size makes them hostile.
    EXPECT_TRUE(ImageCodec::decode(testing::withDeclaredSize(png, 4, 4)));
    EXPECT_TRUE(ImageCodec::decode(testing::withDeclaredSize(jpeg, 16, 16)));
}

TEST(HostilePicturesTest, AProgressiveJPEGOfMoreThan500ScansFails) {
    // Each scan goes over the whole picture, so thousands of tiny ones would hold the decoder.
    const std::vector<std::uint8_t> most = testing::progressiveJPEGWithScans(500);
    const auto decoded = ImageCodec::decode(most);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 16);

    for (const int scans : {501, 3000}) {
        const std::vector<std::uint8_t> hostile = testing::progressiveJPEGWithScans(scans);
        EXPECT_LT(hostile.size(), 150'000u);
        EXPECT_EQ(ImageCodec::decode(hostile), std::nullopt) << scans;
    }
}

}  // namespace
}  // namespace quelto
