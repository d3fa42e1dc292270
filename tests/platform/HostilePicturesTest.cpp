#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "services/ALAssetRepresentation.h"
#include "services/BarcodeDecoder.h"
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

TEST(HostilePicturesTest, APictureDeclaringMorePixelsThanItsBytesCanCodeIsRefusedUnread) {
    const std::vector<std::uint8_t> jpeg = ImageCodec::encodeJPEG(testing::noiseBitmap(16, 16), 0.9);
    const struct {
        const char* what;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"JPEG of 20,000 x 10,016 in a few hundred bytes", testing::withDeclaredSize(jpeg, 20000, 10016)},
        {"progressive JPEG of 20,000 x 10,016", testing::withDeclaredSize(testing::progressiveJPEGWithScans(3), 20000, 10016)},
        // Valid, but past what Huffman coding can reach.
        {"arithmetic-coded JPEG of 8,000 x 4,000", testing::flatJPEG(8000, 4000, testing::JPEGCoding::Arithmetic)},
        {"PNG of 17,000 x 17,000", testing::withDeclaredSize(ImageCodec::encodePNG(testing::noiseBitmap(4, 4)), 17000, 17000)},
    };
    for (const auto& c : cases) {
        EXPECT_LT(c.data.size(), 8000 * 4000 / ImageCodec::kMaxJPEGPixelsPerByte) << c.what;
        EXPECT_EQ(ImageCodec::dimensions(c.data), std::nullopt) << c.what;
        EXPECT_EQ(ImageCodec::decode(c.data), std::nullopt) << c.what;
    }
    // As many pixels coded by Huffman weigh enough.
    const std::vector<std::uint8_t> huffman = testing::flatJPEG(8000, 4000);
    const std::optional<ImageCodec::Dimensions> sizes = ImageCodec::dimensions(huffman);
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->decoded, std::pair(8000, 4000));
}

TEST(HostilePicturesTest, AJPEGFarLargerThanAnyScreenDecodesAtAReducedScale) {
    // 36 million pixels: 7/8 of each side is the largest scale within the limit.
    const std::vector<std::uint8_t> jpeg = testing::flatJPEG(6000, 6000);
    const std::optional<ImageCodec::Dimensions> sizes = ImageCodec::dimensions(jpeg);
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->stored, std::pair(6000, 6000));
    EXPECT_EQ(sizes->decoded, std::pair(5250, 5250));
    const std::optional<Bitmap> decoded = ImageCodec::decode(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::pair(decoded->width(), decoded->height()), sizes->decoded);
    EXPECT_LE(static_cast<std::uint64_t>(decoded->width()) * decoded->height(), ImageCodec::kMaxDecodedPixels);
    // An album picture's size is that of the pixels it gives.
    testing::TempDir folder;
    testing::writeFile(folder.path() / "large.jpg", jpeg);
    EXPECT_EQ(ALAssetRepresentation(folder.path() / "large.jpg", "large").dimensions(), (CGSize{5250, 5250}));
    // Asked for a size it covers, it gives no more than the limit either.
    const std::optional<Bitmap> covering = ImageCodec::decodeJPEGCovering(jpeg, 6000, 6000);
    ASSERT_TRUE(covering);
    EXPECT_EQ(covering->width(), 5250);
}

TEST(HostilePicturesTest, AProgressiveJPEGMayHaveFewerScansTheLargerItIs) {
    // Four million pixels allow 250 scans; padding makes the file weigh enough for its size.
    const int allowed = static_cast<int>(ImageCodec::kMaxScanPixels / (2000 * 2000));
    const auto picture = [](int scans) {
        return testing::withComments(testing::progressiveJPEGWithScans(scans, 2000, 2000), 16000);
    };
    EXPECT_TRUE(ImageCodec::decode(picture(allowed)));
    EXPECT_EQ(ImageCodec::decode(picture(allowed + 150)), std::nullopt);
}

// The texts the barcode reader finds in `region` of `pixels`, or in all of them.
std::vector<std::string> barcodeTexts(const Bitmap& pixels, std::optional<CGRect> region = std::nullopt) {
    std::vector<std::string> texts;
    for (const BarcodeResult& found : region ? BarcodeDecoder::decode(pixels, *region) : BarcodeDecoder::decode(pixels)) {
        texts.push_back(found.text);
    }
    return texts;
}

// A picture of more pixels than the limit is not searched even where the code lies, one at the
// limit is; pixels shorter than the picture's size are not read.
TEST(HostilePicturesTest, TheBarcodeReaderSearchesNoPictureBeyondItsLimit) {
    const Bitmap bars = testing::ean13Picture("4006381333931")->uprightBitmap();
    const CGRect region = CGRectMake(0, 0, bars.width(), bars.height());
    const std::vector<std::string> found = {"4006381333931"};
    ASSERT_EQ(barcodeTexts(bars, region), found);

    constexpr int kWidth = 512;
    const int rows = static_cast<int>(BarcodeDecoder::kMaxPixels / kWidth);
    ASSERT_LE(bars.width(), kWidth);
    Bitmap over(kWidth, rows + 1);
    const std::size_t barsRow = static_cast<std::size_t>(bars.width()) * 4;
    for (int y = 0; y < bars.height(); ++y) {
        std::copy_n(bars.rgba().begin() + static_cast<std::ptrdiff_t>(y * barsRow), barsRow, over.pixel(0, y));
    }
    EXPECT_TRUE(barcodeTexts(over, region).empty());
    std::vector<std::uint8_t> pixels = std::move(over.rgba());
    pixels.resize(pixels.size() - static_cast<std::size_t>(kWidth) * 4);
    EXPECT_EQ(barcodeTexts(Bitmap(kWidth, rows, std::move(pixels)), region), found);

    Bitmap cut = bars;
    cut.rgba() = std::vector<std::uint8_t>(bars.rgba().begin(), bars.rgba().end() - static_cast<std::ptrdiff_t>(barsRow));
    EXPECT_TRUE(barcodeTexts(cut, region).empty());
}

// A code's text longer than the limit is not taken: a structured QR code joins its symbols'
// data into one text far longer than a single symbol holds.
TEST(HostilePicturesTest, TheBarcodeReaderTakesNoTextBeyondItsLimit) {
    const std::string longest(BarcodeDecoder::kMaxTextBytes, 'q');
    EXPECT_EQ(barcodeTexts(testing::structuredQRBitmap(longest)), std::vector<std::string>{longest});
    EXPECT_TRUE(barcodeTexts(testing::structuredQRBitmap(longest + "q")).empty());
}

}  // namespace
}  // namespace quelto
