/*
 * Checks how UIImage derives resizable copies: which cap insets they keep, which resizing mode
 * they get and what they take over from the source. Insets are given in points in the order top,
 * left, bottom, right, and the picture measures 40 × 30 points, since its 80 × 60 pixels are
 * divided by the scale of 2.
 */
#include <gtest/gtest.h>

#include "ui/UIImage.h"

namespace quelto {
namespace {

// A 40 × 30 point bubble drawn at scale 2.
UIImage bubble() { return UIImage(Bitmap(80, 60), 2.0); }

TEST(ResizableImageTest, CapsAreKeptInPointsWithTheSizeAndName) {
    UIImage source = bubble();
    source.setName("bubble");
    const auto image = source.resizableImageWithCapInsets(UIEdgeInsetsMake(18, 20, 10, 12));
    EXPECT_EQ(image->capInsets(), UIEdgeInsetsMake(18, 20, 10, 12));
    // No mode was passed, so this is the default.
    EXPECT_EQ(image->resizingMode(), UIImageResizingMode::Tile);
    EXPECT_EQ(image->size(), CGSizeMake(40, 30));
    EXPECT_EQ(image->scale(), 2.0);
    EXPECT_EQ(image->name(), "bubble");
    EXPECT_EQ(source.capInsets(), UIEdgeInsets{});  // the source is left alone
}

TEST(ResizableImageTest, CapsAreBoundedByThePicture) {
    // Negative caps become 0. Top and left are served first, and bottom and right get what
    // remains: a top of 20 leaves 30 - 20 = 10 for the bottom, and a left of 30 leaves 40 - 30 =
    // 10 for the right.
    const struct {
        UIEdgeInsets asked;
        UIEdgeInsets kept;
    } cases[] = {
        {UIEdgeInsetsMake(-5, -1, 0, 0), UIEdgeInsetsMake(0, 0, 0, 0)},
        {UIEdgeInsetsMake(20, 30, 20, 30), UIEdgeInsetsMake(20, 30, 10, 10)},
        {UIEdgeInsetsMake(100, 100, 1, 1), UIEdgeInsetsMake(30, 40, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bubble().resizableImageWithCapInsets(c.asked, UIImageResizingMode::Stretch)->capInsets(), c.kept);
    }
}

TEST(ResizableImageTest, StretchableImagesStretchOnePointAfterEachCap) {
    const auto image = bubble().stretchableImageWithLeftCapWidth(15, 20);
    // The far caps are what is left after the near cap and one point: 30 - 20 - 1 = 9 below and 40
    // - 15 - 1 = 24 on the right.
    EXPECT_EQ(image->capInsets(), UIEdgeInsetsMake(20, 15, 9, 24));
    EXPECT_EQ(image->resizingMode(), UIImageResizingMode::Stretch);
    EXPECT_EQ(image->leftCapWidth(), 15);
    EXPECT_EQ(image->topCapHeight(), 20);
    // A zero cap stretches the whole side.
    EXPECT_EQ(bubble().stretchableImageWithLeftCapWidth(0, 10)->capInsets(), UIEdgeInsetsMake(10, 0, 19, 0));
}

}  // namespace
}  // namespace quelto
