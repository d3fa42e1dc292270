// The code digit box: the lock while empty, the digit over its underline once entered, drawn on
// the main queue after a change from any thread, and nothing drawn into a box that has gone.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "BaseUI-Kit/KeyView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "support/Screenshots.h"
#include "support/TestWorld.h"
#include "ui/UILabel.h"
#include "ui/ViewRenderer.h"

namespace quelto {
namespace {

constexpr double kBoxWidth = 50;
constexpr double kBoxHeight = 60;
constexpr double kDrawScale = 2;
const UIColor kBackdrop = UIColor::fromRGB(46, 183, 144);

class KeyViewTest : public testing::WorldTest {
protected:
    std::shared_ptr<KeyView> box = std::make_shared<KeyView>(CGRectMake(0, 0, kBoxWidth, kBoxHeight));

    void enter(const std::vector<std::int32_t>& values) {
        for (const std::int32_t value : values) {
            box->setKeyValue(value);
        }
        world.loop().pump();
    }
};

TEST_F(KeyViewTest, TheBoxShowsTheLockOrTheDigitWithItsUnderline) {
    const struct {
        const char* what;
        std::vector<std::int32_t> entered;
        std::optional<const char*> digit;  // none: the lock
    } cases[] = {
        {"a new box", {}, std::nullopt},
        {"zero", {0}, "0"},
        {"a digit taken back", {7, KeyView::kEmptyKey}, std::nullopt},
        {"two quick changes", {3, 8}, "8"},
        {"empty, then a digit again", {KeyView::kEmptyKey, 5}, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box = std::make_shared<KeyView>(CGRectMake(0, 0, kBoxWidth, kBoxHeight));
        enter(c.entered);
        EXPECT_EQ(box->imageView()->isHidden(), c.digit.has_value());
        EXPECT_EQ(box->numLable()->isHidden(), !c.digit.has_value());
        EXPECT_EQ(box->spLineView()->isHidden(), !c.digit.has_value());
        if (c.digit) {
            EXPECT_EQ(box->numLable()->text(), *c.digit);
        }
    }
}

TEST_F(KeyViewTest, TheUnderlineAndTheDigitStandWhereTheBoxSays) {
    const CGRect line = box->spLineView()->frame();
    EXPECT_EQ(line.origin.x, 5);
    EXPECT_EQ(line.origin.y, kBoxHeight - 2);
    EXPECT_EQ(line.size.width, kBoxWidth - 10);
    EXPECT_EQ(line.size.height, 2);
    EXPECT_EQ(box->numLable()->frame().size.width, kBoxWidth);
    EXPECT_EQ(box->numLable()->font().pointSize(), 25);
}

// A change made on another thread is drawn by the main loop, not by the thread that made it.
TEST_F(KeyViewTest, AChangeFromAnotherThreadIsDrawnOnTheMainLoop) {
    std::thread([&] { box->setKeyValue(4); }).join();
    EXPECT_FALSE(box->imageView()->isHidden()) << "not drawn before the main loop turns";
    world.loop().pump();
    EXPECT_TRUE(box->imageView()->isHidden());
    EXPECT_EQ(box->numLable()->text(), "4");
}

TEST_F(KeyViewTest, ABoxGoneBeforeItsRedrawIsLeftAlone) {
    box->setKeyValue(2);
    box.reset();
    EXPECT_GT(world.loop().pump(), 0u);
}

using Rgba = std::array<int, 4>;

Rgba pixelOfBox(Bitmap& bitmap, double x, double y) {
    const std::uint8_t* p = bitmap.pixel(static_cast<int>(x * kDrawScale), static_cast<int>(y * kDrawScale));
    return {p[0], p[1], p[2], p[3]};
}

bool isWhite(const Rgba& pixel) { return pixel[0] > 240 && pixel[1] > 240 && pixel[2] > 240; }

// White pixels inside the box's [x0, x1) x [y0, y1) points.
int whitePixels(Bitmap& bitmap, double x0, double y0, double x1, double y1) {
    int count = 0;
    for (double y = y0; y < y1; y += 1 / kDrawScale) {
        for (double x = x0; x < x1; x += 1 / kDrawScale) {
            count += isWhite(pixelOfBox(bitmap, x, y));
        }
    }
    return count;
}

// Drawn on a coloured backdrop, as the box is used: the lock while empty; then the digit in the
// upper part and the white underline along the bottom, with the lock gone.
TEST_F(KeyViewTest, DrawnTheBoxShowsTheLockThenTheDigitOverItsLine) {
    auto backdrop = std::make_shared<UIView>(CGRectMake(0, 0, kBoxWidth, kBoxHeight));
    backdrop->setBackgroundColor(kBackdrop);
    backdrop->addSubview(box);
    Bitmap empty = ViewRenderer::drawView(*backdrop, kDrawScale);
    testing::saveScreenshot(*backdrop, "empty");
    ASSERT_FALSE(empty.empty());
    EXPECT_GT(whitePixels(empty, 0, 0, kBoxWidth, kBoxHeight - 2), 20) << "the lock";
    EXPECT_FALSE(isWhite(pixelOfBox(empty, kBoxWidth / 2, kBoxHeight - 1))) << "no underline";

    enter({1});
    Bitmap digit = ViewRenderer::drawView(*backdrop, kDrawScale);
    testing::saveScreenshot(*backdrop, "digit");
    for (const double x : {6.0, kBoxWidth / 2, kBoxWidth - 6}) {
        EXPECT_TRUE(isWhite(pixelOfBox(digit, x, kBoxHeight - 1))) << "the underline at " << x;
    }
    EXPECT_FALSE(isWhite(pixelOfBox(digit, 2, kBoxHeight - 1))) << "inset from the edge";
    EXPECT_GT(whitePixels(digit, 0, 0, kBoxWidth, kBoxHeight - 2), 20) << "the digit";
    // The lock is not drawn any more: what is white is the digit's narrow stroke, not the lock.
    EXPECT_LT(whitePixels(digit, 0, 0, kBoxWidth, kBoxHeight - 2), whitePixels(empty, 0, 0, kBoxWidth, kBoxHeight - 2));
}

}  // namespace
}  // namespace quelto
