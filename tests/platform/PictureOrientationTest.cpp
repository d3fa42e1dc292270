/*
 * Checks that a picture's orientation is read from its JPEG, kept beside the pixels and applied
 * only when upright pixels or a size are asked for, and that named pictures follow the resources
 * folder. Small pictures with known pixels or widths make each turn and each source recognisable
 * in the result.
 */
#include <gtest/gtest.h>

#include "foundation/Bundle.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto {
namespace {

// A 3 by 2 picture whose pixels are numbered 1 to 6 row by row (in the red channel):
//   1 2 3
//   4 5 6
Bitmap numbered() {
    Bitmap bitmap(3, 2);
    for (int i = 0; i < 6; ++i) {
        // The index gives column and row: i = 4 lands at column 1, row 1 and holds 5.
        bitmap.pixel(i % 3, i / 3)[0] = static_cast<std::uint8_t>(i + 1);
    }
    return bitmap;
}

// Lists the red channel row by row, so a turned picture can be compared with a plain list of
// numbers. The cast is there to call pixel(); nothing is written.
std::vector<int> rows(const Bitmap& bitmap) {
    std::vector<int> values;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            values.push_back(const_cast<Bitmap&>(bitmap).pixel(x, y)[0]);
        }
    }
    return values;
}

TEST(PictureOrientationTest, UprightPixelsAndSizeFollowTheOrientation) {
    const struct {
        UIImageOrientation orientation;
        int width;
        std::vector<int> upright;
    } cases[] = {
        {UIImageOrientation::Up, 3, {1, 2, 3, 4, 5, 6}},
        {UIImageOrientation::Down, 3, {6, 5, 4, 3, 2, 1}},
        {UIImageOrientation::UpMirrored, 3, {3, 2, 1, 6, 5, 4}},
        {UIImageOrientation::DownMirrored, 3, {4, 5, 6, 1, 2, 3}},
        // Stored turned a quarter anticlockwise: turning it clockwise puts 4 top left.
        {UIImageOrientation::Right, 2, {4, 1, 5, 2, 6, 3}},
        {UIImageOrientation::Left, 2, {3, 6, 2, 5, 1, 4}},
        {UIImageOrientation::LeftMirrored, 2, {1, 4, 2, 5, 3, 6}},
        {UIImageOrientation::RightMirrored, 2, {6, 3, 5, 2, 4, 1}},
    };
    for (const auto& c : cases) {
        const UIImage image(numbered(), 2.0, c.orientation);
        const Bitmap upright = image.uprightBitmap();
        EXPECT_EQ(upright.width(), c.width) << static_cast<int>(c.orientation);
        EXPECT_EQ(rows(upright), c.upright) << static_cast<int>(c.orientation);
        EXPECT_EQ(image.size().width, c.width / 2.0);
        // Six pixels divided by the upright width give the height, and scale 2 halves it: a width
        // of 2 means 3 rows and a height of 1.5, a width of 3 means 2 rows and a height of 1.
        EXPECT_EQ(image.size().height, (6 / c.width) / 2.0);
    }
}

TEST(PictureOrientationTest, ExifOrientationIsReadFromTheJPEGOnly) {
    const Bitmap pixels = testing::noiseBitmap(16, 8);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        EXPECT_EQ(ImageCodec::exifOrientation(testing::jpegWithOrientation(pixels, orientation)), orientation);
    }
    // A JPEG without the record gives no value rather than 1, so callers can tell "not recorded"
    // from "recorded as upright".
    EXPECT_EQ(ImageCodec::exifOrientation(ImageCodec::encodeJPEG(pixels, 0.9)), std::nullopt);
    EXPECT_EQ(ImageCodec::exifOrientation(ImageCodec::encodePNG(pixels)), std::nullopt);
    std::vector<std::uint8_t> cut = testing::jpegWithOrientation(pixels, 6);
    cut.resize(20);  // the segment claims more than there is
    EXPECT_EQ(ImageCodec::exifOrientation(cut), std::nullopt);
    // The picture still decodes with the segment in front.
    const auto decoded = ImageCodec::decode(testing::jpegWithOrientation(pixels, 6));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 16);
}

TEST(PictureOrientationTest, PicturesFromDataAndFilesTakeTheOrientationTheirJPEGRecords) {
    // Indexed by the EXIF value less one, as EXIF counts from 1: value 6 takes entry 5, Right.
    // Values 5 to 8 are the quarter turns, which swap width and height.
    const UIImageOrientation byExif[] = {
        UIImageOrientation::Up,           UIImageOrientation::UpMirrored,    UIImageOrientation::Down,
        UIImageOrientation::DownMirrored, UIImageOrientation::LeftMirrored,  UIImageOrientation::Right,
        UIImageOrientation::RightMirrored, UIImageOrientation::Left,
    };
    const Bitmap stored = testing::redBlueBitmap(32, 16);
    testing::TempDir folder;
    for (int exif = 1; exif <= 8; ++exif) {
        const std::vector<std::uint8_t> jpeg = testing::jpegWithOrientation(stored, exif);
        // Every round overwrites the same file name, so the picture read from it must follow the
        // file's present contents and not an earlier round's.
        testing::writeFile(folder.path() / "photo.jpg", jpeg);
        for (const auto& image : {UIImage::imageWithData(jpeg, 2.0),
                                  UIImage::imageWithContentsOfFile(folder.path() / "photo.jpg")}) {
            ASSERT_TRUE(image) << exif;
            EXPECT_EQ(image->imageOrientation(), byExif[exif - 1]) << exif;
            EXPECT_EQ(image->bitmap().width(), 32) << "the pixels are kept as stored";
            const Bitmap upright = image->uprightBitmap();
            // The stored picture is 32 by 16, so a quarter turn leaves it 16 wide, while the other
            // four orientations keep 32.
            EXPECT_EQ(upright.width(), exif >= 5 ? 16 : 32) << exif;
        }
    }
    const auto png = UIImage::imageWithData(ImageCodec::encodePNG(stored));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->imageOrientation(), UIImageOrientation::Up);
}

TEST(NamedPictureTest, ANamedPictureIsOneObjectPerResourcesFolderAndFollowsTheFolder) {
    // The resource path is shared by the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const std::filesystem::path original = Bundle::resourcePath();
    testing::TempDir first;
    testing::TempDir second;
    // The two files have the same name and differ in width, so 3 or 5 tells which folder a picture
    // came from.
    Bitmap narrow(3, 2);
    Bitmap wide(5, 2);
    std::filesystem::create_directories(first.path() / "images");
    std::filesystem::create_directories(second.path() / "images");
    testing::writeFile(first.path() / "images" / "tick.png", ImageCodec::encodePNG(narrow));
    testing::writeFile(second.path() / "images" / "tick.png", ImageCodec::encodePNG(wide));

    Bundle::setResourcePath(first.path());
    const auto fromFirst = UIImage::imageNamed("tick");
    EXPECT_EQ(fromFirst->bitmap().width(), 3);
    EXPECT_EQ(UIImage::imageNamed("tick"), fromFirst);
    EXPECT_EQ(UIImage::imageNamed("tick.png")->bitmap().width(), 3);
    Bundle::setResourcePath(second.path());
    EXPECT_EQ(UIImage::imageNamed("tick")->bitmap().width(), 5);
    Bundle::setResourcePath(first.path());
    // Switching folders and back still finds the first object, here while the test holds on to it.
    EXPECT_EQ(UIImage::imageNamed("tick"), fromFirst);
    // A missing name gives an empty picture that can still be dereferenced, not a null one.
    EXPECT_EQ(UIImage::imageNamed("missing")->bitmap().width(), 0);
    Bundle::setResourcePath(original);
}

}  // namespace
}  // namespace quelto
