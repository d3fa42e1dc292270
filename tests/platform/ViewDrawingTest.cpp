/*
 * Draws view trees into bitmaps and checks single pixels or counts of pixels against the frames
 * and text measurements the views report. The first fixture draws loose views; the second puts a
 * screen in a navigation stack in a window and draws the whole window, with the alerts, sheets,
 * keyboard and menus over it. A test builds its views, may save a screenshot for a person to look
 * at, then draws again for its own checks. Layout is in points and bitmaps in pixels, and kScale
 * ties the two together in the helpers.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "foundation/NSRange.h"
#include "support/Screenshots.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ActionSheetDatePicker.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIKeyboard.h"
#include "ui/UIMenuController.h"
#include "ui/UITableView.h"
#include "ui/ProgressHUD.h"
#include "ui/ToastView.h"
#include "ui/UIActionSheet.h"
#include "ui/UIAlertView.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationController.h"
#include "ui/UIPageControl.h"
#include "ui/UIScrollView.h"
#include "ui/UIScreen.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UIWindow.h"
#include "ui/CAGradientLayer.h"
#include "ui/ImageCodec.h"
#include "ui/NSAttributedString.h"
#include "ui/NSStringDrawing.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UIView.h"
#include "ui/ViewRenderer.h"

namespace quelto {
namespace {

using Pixel = std::array<int, 4>;

// Pixels per point. Watch the units when calling the helpers: isInk and inkIn take pixels, while
// pixelAt, inkOutside, redIn and pixelsIn take points and multiply by this themselves.
constexpr double kScale = 2;
// Both colours have a channel at 255, well over the limit in isInk, so neither the background nor
// the border is mistaken for text.
const UIColor kCellColor = UIColor::fromRGB(230, 240, 255);
const UIColor kBorderColor = UIColor::fromRGB(255, 0, 0);

// Reads the pixel that holds a point, rounding down: y = 59.5 gives row 119, the last one of a
// view 60 pt high. The point is not checked against the bitmap's size, so it has to lie inside.
Pixel pixelAt(Bitmap& bitmap, double x, double y) {
    const std::uint8_t* p =
        bitmap.pixel(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
    return {p[0], p[1], p[2], p[3]};
}

// Goes through the colour's own conversion to bytes, so expected and drawn values are rounded
// alike and can be compared exactly.
Pixel pixelOf(const UIColor& color) {
    std::uint8_t rgba[4];
    color.toRGBA8(rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Text ink: a dark pixel, unlike any background or border used here.
bool isInk(Bitmap& bitmap, int x, int y) {
    // The brightest channel decides, so pure red or blue is not ink however dark it looks. The
    // alpha test keeps clear pixels, stored as four zeros, from counting as black.
    const std::uint8_t* p = bitmap.pixel(x, y);
    return p[3] > 0 && std::max({p[0], p[1], p[2]}) < 160;
}

// The inked pixel rectangle inside [left, right) x [top, bottom) pixels; empty when none.
struct InkBox {
    // The starting values are inside out, so the first inked pixel wins every min and max. Right
    // and bottom are exclusive, and a right of -1 means no ink was found.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// Takes pixels and clips the rectangle to the bitmap, so callers may pass edges that lie beyond
// it.
InkBox inkIn(Bitmap& bitmap, int left, int top, int right, int bottom) {
    InkBox box;
    for (int y = std::max(0, top); y < std::min(bottom, bitmap.height()); ++y) {
        for (int x = std::max(0, left); x < std::min(right, bitmap.width()); ++x) {
            if (isInk(bitmap, x, y)) {
                // The new box is built from the old one before it is assigned. A single inked
                // pixel at (4, 7) gives {4, 7, 5, 8}, a box one pixel wide and high.
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box;
}

// Counts the inked pixels outside a frame given in points. The edges are compared unrounded: a
// right edge at 10.25 pt is 20.5 pixels, so pixel 20 still counts as inside and pixel 21 does not.
int inkOutside(Bitmap& bitmap, CGRect frame) {
    int count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const bool inside = x >= frame.origin.x * kScale && x < CGRectGetMaxX(frame) * kScale &&
                                y >= frame.origin.y * kScale && y < CGRectGetMaxY(frame) * kScale;
            count += !inside && isInk(bitmap, x, y);
        }
    }
    return count;
}

// Adds nothing to the fixture it extends, but its name becomes the first part of the screenshots'
// file names.
class ViewDrawingTest : public testing::WorldTest {};

TEST_F(ViewDrawingTest, ACellShowsItsBackgroundBorderAndTextInsideTheLabel) {
    auto cell = std::make_shared<UIView>(CGRectMake(0, 0, 240, 60));
    cell->setBackgroundColor(kCellColor);
    cell->layer().borderWidth = 2;
    cell->layer().borderColor = kBorderColor;
    auto label = std::make_shared<UILabel>(CGRectMake(12, 15, 150, 30));
    label->setText("你好，Quelto");
    cell->addSubview(label);
    testing::saveScreenshot(*cell, "cell");

    Bitmap bitmap = ViewRenderer::drawView(*cell, kScale);
    ASSERT_EQ(bitmap.width(), 480);
    ASSERT_EQ(bitmap.height(), 120);
    // The samples avoid the text, since the label ends at x = 162. The border is 2 pt or 4 pixels
    // wide: 0.5 pt is pixel 1, within it, and 3 pt is pixel 6, past it.
    EXPECT_EQ(pixelAt(bitmap, 200, 30), pixelOf(kCellColor));
    EXPECT_EQ(pixelAt(bitmap, 0.5, 30), pixelOf(kBorderColor));
    EXPECT_EQ(pixelAt(bitmap, 120, 59.5), pixelOf(kBorderColor));
    EXPECT_EQ(pixelAt(bitmap, 3, 30), pixelOf(kCellColor));  // just inside the border

    // The ink sits in the label, in the box the text model measured, centred vertically.
    const CGSize measured = label->sizeThatFits(CGSizeMake(150, CGFLOAT_MAX));
    const InkBox ink = inkIn(bitmap, 0, 0, bitmap.width(), bitmap.height());
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(inkOutside(bitmap, label->frame()), 0);
    EXPECT_GE(ink.left, 12 * kScale);
    EXPECT_LE(ink.right, (12 + measured.width) * kScale + 1);
    // The label spans 15 to 45 pt. Text measured 20 pt high would be centred at 20 to 40 pt, which
    // is pixels 40 to 80. One pixel more is allowed at the bottom and on the right, where the last
    // edge may fall between pixels.
    EXPECT_GE(ink.top, (15 + (30 - measured.height) / 2) * kScale);
    EXPECT_LE(ink.bottom, (15 + (30 + measured.height) / 2) * kScale + 1);
}

TEST_F(ViewDrawingTest, AChineseParagraphFitsTheHeightItWasMeasuredAt) {
    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 260, 400));
    screen->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>();
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setText(
        "周末一起去爬山吧！我们在地铁站集合，早上八点出发，带好水和午饭。"
        "Bring a jacket: 山顶风大。报名请在群里回复“1”，人数满20人就截止。");
    const CGSize measured = label->sizeThatFits(CGSizeMake(220, CGFLOAT_MAX));
    // The frame is exactly the measured size, with nothing to spare, so a line drawn taller or
    // wider than the model says shows up as ink outside it.
    label->setFrame(CGRect{{20, 20}, measured});
    screen->addSubview(label);
    testing::saveScreenshot(*screen, "paragraph");

    const std::vector<TextLine> lines = label->visibleLines();
    ASSERT_GE(lines.size(), 4u);
    Bitmap bitmap = ViewRenderer::drawView(*screen, kScale);
    // Within a pixel per line of the measured height.
    const double slack = 0.5 * static_cast<double>(lines.size()) / kScale;
    // The slack is half a pixel per line, above and below: for 4 lines it is 0.5 * 4 / 2 = 1 pt on
    // each side, so 4 pixels in all.
    EXPECT_EQ(inkOutside(bitmap, CGRectMake(20, 20 - slack, measured.width + 1 / kScale,
                                            measured.height + 2 * slack)),
              0);
    // Each line is inked within its own line box and no wider than measured.
    double top = 20;
    // Walks the lines downwards, with top holding the upper edge of the current line in points.
    // Searching each band on its own catches lines that drifted even when the paragraph as a whole
    // still fits.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const InkBox ink = inkIn(bitmap, 0, static_cast<int>(top * kScale), bitmap.width(),
                                 static_cast<int>((top + lines[i].height) * kScale));
        ASSERT_FALSE(ink.empty()) << "line " << i << ": " << lines[i].text;
        EXPECT_LE(ink.right, (20 + lines[i].width) * kScale + 2)
            << "line " << i << ": " << lines[i].text;
        top += lines[i].height;
    }
    // After the loop top has passed every line, so the line heights must add up to the measured
    // height without a remainder.
    EXPECT_NEAR(top - 20, measured.height, 1e-9);
}

TEST_F(ViewDrawingTest, AOneLineLabelTooLongForItsFrameEndsInAnEllipsisInsideIt) {
    auto row = std::make_shared<UIView>(CGRectMake(0, 0, 200, 30));
    row->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, 120, 30));
    label->setText("周末爬山活动的报名表与集合时间地点");
    row->addSubview(label);
    testing::saveScreenshot(*row, "truncated");
    Bitmap bitmap = ViewRenderer::drawView(*row, kScale);
    EXPECT_EQ(inkOutside(bitmap, label->frame()), 0);
    // The ellipsis: three dots after the last character that fits.
    const InkBox ink = inkIn(bitmap, 0, 0, bitmap.width(), bitmap.height());
    // The label's right edge is at 130 pt. Ink has to reach beyond 113 pt, or pixel 226, so text
    // that merely stops early without using the room fails here.
    EXPECT_GT(ink.right, (130 - 17) * kScale);
}

// Pixels of a strong red, inside [left, right) x [top, bottom) in points.
int redIn(Bitmap& bitmap, double left, double top, double right, double bottom) {
    // Takes points but, unlike inkIn, does not clip, so the rectangle has to lie inside the
    // bitmap. Blended edges are left out: half red over white is about (255, 128, 128), and 128 is
    // over the limit for green and blue.
    int count = 0;
    for (int y = static_cast<int>(top * kScale); y < static_cast<int>(bottom * kScale); ++y) {
        for (int x = static_cast<int>(left * kScale); x < static_cast<int>(right * kScale); ++x) {
            const std::uint8_t* p = bitmap.pixel(x, y);
            count += p[0] > 150 && p[1] < 100 && p[2] < 100;
        }
    }
    return count;
}

TEST_F(ViewDrawingTest, StyledTextIsDrawnRunByRunWhereTheLinesPutIt) {
    struct Case {
        const char* name;
        std::string text;
        NSRange red;
        int lines;
        CGRect redBox;  // where the red run lies, in the label
    };
    // Ranges count UTF-16 units and a full-width character is 20 pt wide, so five fill a line. {6,
    // 2} is the second and third character of line two, at x 20 to 60. The emoji takes two units,
    // so {2, 2} is the pair right after it; counted in whole characters it would start one too
    // late. In the last case the red must start beyond 46, not at 40, which fails if the blanks
    // lose their width.
    const Case cases[] = {
        {"second line", "一二三四五六七八九十", {6, 2}, 2, CGRectMake(20, 29, 40, 29)},
        {"after an emoji", "😀张三说", {2, 2}, 1, CGRectMake(20, 0, 40, 29)},
        {"after a run ending in blanks", "一二  三四", {4, 2}, 1, CGRectMake(46, 0, 54, 29)},
    };
    for (const Case& test : cases) {
        auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 100, 58));
        screen->setBackgroundColor(UIColor::whiteColor());
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 29 * test.lines));
        label->setNumberOfLines(0);
        label->setFont(UIFont::systemFontOfSize(20));
        NSAttributedString text(test.text);
        TextAttributes red;
        red.foregroundColor = UIColor::redColor();
        text.addAttributes(red, test.red);
        label->setAttributedText(text);
        screen->addSubview(label);
        // The expected boxes hold only for this number of lines, so a different wrap stops the
        // test here instead of failing in the pixel counts.
        ASSERT_EQ(label->visibleLines().size(), static_cast<std::size_t>(test.lines)) << test.name;
        Bitmap bitmap = ViewRenderer::drawView(*screen, kScale);

        const CGRect box = test.redBox;
        const int inside =
            redIn(bitmap, box.origin.x, box.origin.y, CGRectGetMaxX(box), CGRectGetMaxY(box));
        const int everywhere = redIn(bitmap, 0, 0, 100, 58);
        EXPECT_GT(inside, 20) << test.name;
        // Equal counts mean that no red lies outside the box. The check before it is needed too,
        // as a run not drawn at all would make both counts zero.
        EXPECT_EQ(everywhere, inside) << test.name;
        // The characters before the red run must still be drawn in the dark default colour. With
        // no ink there, right would be -1.
        EXPECT_GT(
            inkIn(bitmap, 0, 0, static_cast<int>(box.origin.x * kScale), bitmap.height()).right, 0)
            << test.name;
    }
}

TEST_F(ViewDrawingTest, AttachmentsAndLineSpacingAreDrawnWhereTheTextModelPutThem) {
    Bitmap red(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = red.pixel(x, y);
            // Only red and alpha are written; green and blue have to be zero in a new bitmap for
            // the picture to be pure red.
            p[0] = 255, p[3] = 255;
        }
    }
    auto tag = std::make_shared<NSTextAttachment>();
    tag->image = std::make_shared<UIImage>(std::move(red));
    // The picture is 20 pt high and starts 4 pt under the baseline, so it reaches 16 pt above it.
    // Its size comes from these bounds, not from its 8 pixels.
    tag->bounds = CGRectMake(0, -4, 20, 20);
    TextAttributes spaced;
    spaced.paragraphStyle = NSParagraphStyle{};
    spaced.paragraphStyle->lineSpacing = 10;
    NSAttributedString text("一", spaced);
    text.appendAttributedString(NSAttributedString::attributedStringWithAttachment(tag));
    text.appendAttributedString(NSAttributedString("二三四五", spaced));

    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 80, 80));
    screen->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>();
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(20));
    label->setAttributedText(text);
    // At 60 pt wide a line holds three items of 20 pt. The first takes one character, the picture
    // and the next character, and the second takes the three that are left.
    const CGSize measured = label->sizeThatFits(CGSizeMake(60, CGFLOAT_MAX));
    label->setFrame(CGRect{{}, measured});
    screen->addSubview(label);
    testing::saveScreenshot(*screen, "attachment");

    const std::vector<TextLine> lines = label->visibleLines();
    ASSERT_EQ(lines.size(), 2u);
    // The spacing is added between the two lines only, not after the last one.
    EXPECT_NEAR(measured.height, lines[0].height + 10 + lines[1].height, 1e-9);
    Bitmap bitmap = ViewRenderer::drawView(*screen, kScale);
    // The picture: after the first character, its bottom 4 pt under the baseline.
    const double baseline = lines[0].ascent;
    // The area is taken 1 pt in from each side of the picture to stay clear of smoothed edges: 18
    // by 18 pt at 4 pixels per square point is 1296 red pixels. The next check uses the full 20 pt
    // square to show that no red lies beyond it.
    EXPECT_EQ(redIn(bitmap, 21, baseline - 15, 39, baseline + 3), 18 * 18 * static_cast<int>(kScale * kScale));
    EXPECT_EQ(redIn(bitmap, 0, 0, 80, 80), redIn(bitmap, 20, baseline - 16, 40, baseline + 4));
    EXPECT_FALSE(inkIn(bitmap, 0, 0, static_cast<int>(20 * kScale), bitmap.height()).empty())
        << "the character before it";
    // The second line's ink starts below the spacing.
    const double second = lines[0].height + 10;
    // The gap is narrowed by a pixel at each end, because the line edges may fall between pixels
    // and the fractions are cut off.
    EXPECT_TRUE(inkIn(bitmap, 0, static_cast<int>(lines[0].height * kScale) + 1, bitmap.width(),
                      static_cast<int>(second * kScale) - 1)
                    .empty());
    EXPECT_FALSE(inkIn(bitmap, 0, static_cast<int>(second * kScale), bitmap.width(),
                       static_cast<int>(measured.height * kScale))
                     .empty());
}

TEST_F(ViewDrawingTest, ATextViewDrawsItsTextInsideTheSizeThatFitsIt) {
    auto view = std::make_shared<UITextView>();
    view->setBackgroundColor(UIColor::whiteColor());
    view->setFont(UIFont::systemFontOfSize(15));
    view->setText("明天早上八点在地铁站集合，不见不散！");
    const CGSize fitting = view->sizeThatFits(CGSizeMake(120, CGFLOAT_MAX));
    view->setFrame(CGRect{{}, fitting});
    testing::saveScreenshot(*view, "text-view");
    Bitmap bitmap = ViewRenderer::drawView(*view, kScale);
    // The room for text: the padding off each side of the 120 pt width, and 8 pt off the top and
    // the bottom of the fitted height.
    const CGRect inside = CGRectMake(UITextView::kLineFragmentPadding, 8,
                                     120 - 2 * UITextView::kLineFragmentPadding, fitting.height - 16);
    EXPECT_GT(view->linesWithinWidth(120).size(), 2u);
    EXPECT_EQ(inkOutside(bitmap, CGRectMake(inside.origin.x - 0.5, inside.origin.y - 0.5, inside.size.width + 1,
                                            inside.size.height + 1)),
              0);
    // Looks from the top of the last line downwards. Without ink there the last line would have
    // been lost, which the check for ink outside the frame cannot notice.
    EXPECT_FALSE(inkIn(bitmap, 0, static_cast<int>((fitting.height - 8 - view->font().lineHeight()) * kScale),
                       bitmap.width(), bitmap.height())
                     .empty());
}

// A picture with red corners of `corner` pixels and a blue remainder.
std::shared_ptr<UIImage> cornersPicture(int size, int corner) {
    Bitmap bitmap(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // With a size of 30 and corners of 10, columns and rows 0 to 9 and 20 to 29 make up
            // the four red squares, and the cross between them is blue.
            const bool inCorner = (x < corner || x >= size - corner) && (y < corner || y >= size - corner);
            std::uint8_t* p = bitmap.pixel(x, y);
            p[0] = inCorner ? 255 : 0, p[2] = inCorner ? 0 : 255, p[3] = 255;
        }
    }
    return std::make_shared<UIImage>(std::move(bitmap));
}

TEST_F(ViewDrawingTest, AResizablePictureKeepsItsCornersAndStretchesTheRest) {
    const Pixel red = pixelOf(UIColor::redColor()), blue = pixelOf(UIColor::fromRGB(0, 0, 255));
    for (const auto mode : {UIImageResizingMode::Stretch, UIImageResizingMode::Tile}) {
        auto bubble = std::make_shared<UIImageView>(CGRectMake(0, 0, 100, 60));
        // The view is larger than the 30 pt picture in both directions. Stretched plainly to 100
        // by 60, the red corners would grow to about 33 by 20 pt and cover (15, 5), which the
        // checks below expect to be blue.
        bubble->setImage(cornersPicture(30, 10)->resizableImageWithCapInsets(UIEdgeInsetsMake(10, 10, 10, 10), mode));
        testing::saveScreenshot(*bubble, mode == UIImageResizingMode::Tile ? "tiled" : "stretched");
        Bitmap bitmap = ViewRenderer::drawView(*bubble, kScale);
        for (const CGPoint corner : {CGPointMake(5, 5), CGPointMake(95, 5), CGPointMake(5, 55), CGPointMake(95, 55)}) {
            EXPECT_EQ(pixelAt(bitmap, corner.x, corner.y), red);
        }
        // The edges next to the corners and the middle come from the blue parts only.
        for (const CGPoint rest : {CGPointMake(15, 5), CGPointMake(85, 55), CGPointMake(5, 15), CGPointMake(50, 30)}) {
            EXPECT_EQ(pixelAt(bitmap, rest.x, rest.y), blue);
        }
    }
    // Caps wider than the view share it.
    auto narrow = std::make_shared<UIImageView>(CGRectMake(0, 0, 10, 10));
    // Two caps of 10 pt do not fit into 10 pt, so each gets 5. The points 2 and 8 then fall into
    // opposite red corners.
    narrow->setImage(cornersPicture(30, 10)->resizableImageWithCapInsets(UIEdgeInsetsMake(10, 10, 10, 10)));
    Bitmap bitmap = ViewRenderer::drawView(*narrow, kScale);
    EXPECT_EQ(pixelAt(bitmap, 2, 2), red);
    EXPECT_EQ(pixelAt(bitmap, 8, 8), red);
}

TEST_F(ViewDrawingTest, GradientLayersAndShadowsAreDrawn) {
    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 100, 160));
    screen->setBackgroundColor(UIColor::whiteColor());
    // A shade from clear to 60 % black, as a picture's foot strip has.
    auto shade = std::make_shared<UIView>(CGRectMake(0, 0, 100, 60));
    auto gradient = CAGradientLayer::layer();
    gradient->frame = shade->bounds();
    gradient->colors = {UIColor::clearColor(), UIColor::blackColor().colorWithAlphaComponent(0.6)};
    shade->layer().insertSublayer(gradient, 0);
    screen->addSubview(shade);
    // A white card with a sharp shadow 6 pt below it and one with a soft one.
    auto card = std::make_shared<UIView>(CGRectMake(10, 80, 30, 30));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer().shadowOpacity = 1;
    card->layer().shadowOffset = CGSizeMake(0, 6);
    // With no blur the shadow is the card moved down: the card covers y 80 to 110 and its shadow
    // 86 to 116. So 113 is black, 117 is white again, and 95 shows the card itself.
    card->layer().shadowRadius = 0;
    screen->addSubview(card);
    auto soft = std::make_shared<UIView>(CGRectMake(60, 80, 30, 30));
    soft->setBackgroundColor(UIColor::whiteColor());
    soft->layer().shadowOpacity = 1;
    soft->layer().shadowRadius = 4;
    soft->layer().shadowOffset = CGSizeMake(0, 6);
    screen->addSubview(soft);
    testing::saveScreenshot(*screen, "gradient-shadow");

    Bitmap bitmap = ViewRenderer::drawView(*screen, kScale);
    // Black of opacity a over white leaves 255 * (1 - a). The shade runs from 0 to 0.6 over 60 pt,
    // so the top is 255, the middle 255 * 0.7 = 178 and the bottom 255 * 0.4 = 102.
    EXPECT_NEAR(pixelAt(bitmap, 50, 0.2)[0], 255, 2);
    EXPECT_NEAR(pixelAt(bitmap, 50, 59.8)[0], 102, 3);
    EXPECT_NEAR(pixelAt(bitmap, 50, 30)[0], 178, 4);

    EXPECT_EQ(pixelAt(bitmap, 25, 95), pixelOf(UIColor::whiteColor()));  // the card over its shadow
    EXPECT_EQ(pixelAt(bitmap, 25, 113), pixelOf(UIColor::blackColor()));
    EXPECT_EQ(pixelAt(bitmap, 25, 117), pixelOf(UIColor::whiteColor()));
    // The soft shadow fades out past its edge instead of stopping.
    const int under = pixelAt(bitmap, 75, 113)[0], edge = pixelAt(bitmap, 75, 116)[0], past = pixelAt(bitmap, 75, 119)[0];
    // This shadow would also end at 116 if it were sharp. The three samples lie 3 pt inside that
    // edge, on it and 3 pt beyond it, and must grow lighter step by step without reaching plain
    // white.
    EXPECT_LT(under, edge);
    EXPECT_LT(edge, past);
    EXPECT_LT(past, 255);
}

// A shadow is made over what its view covers, not the whole screen: what sticks out of an
// unclipped view, and the shadow of a shadowed view inside it, are drawn all the same.
TEST_F(ViewDrawingTest, AShadowCoversWhatItsViewDrawsOutsideItsBounds) {
    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 120, 120));
    screen->setBackgroundColor(UIColor::whiteColor());
    auto card = std::make_shared<UIView>(CGRectMake(10, 10, 20, 20));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer().shadowOpacity = 1;
    card->layer().shadowOffset = CGSizeMake(0, 4);
    card->layer().shadowRadius = 0;
    screen->addSubview(card);
    // The tab is placed in the card's coordinates, so on the screen it covers x 50 to 70 and y 10
    // to 30, wholly outside the card's 10 to 30 by 10 to 30.
    auto tab = std::make_shared<UIView>(CGRectMake(40, 0, 20, 20));  // 30 pt right of the card
    tab->setBackgroundColor(UIColor::redColor());
    tab->layer().shadowOpacity = 1;
    tab->layer().shadowOffset = CGSizeMake(0, 40);
    tab->layer().shadowRadius = 0;
    card->addSubview(tab);

    Bitmap bitmap = ViewRenderer::drawView(*screen, kScale);
    EXPECT_EQ(pixelAt(bitmap, 60, 20), pixelOf(UIColor::redColor())) << "the part outside the card";
    // The card's shadow lies 4 pt lower and takes in the tab's shape, which moves to y 14 to 34.
    // At 32 the tab itself has ended, so only that shadow can make the pixel black.
    EXPECT_EQ(pixelAt(bitmap, 60, 32), pixelOf(UIColor::blackColor())) << "its share of the card's shadow";
    EXPECT_EQ(pixelAt(bitmap, 60, 60), pixelOf(UIColor::blackColor())) << "its own shadow";
    // The tab's own shadow covers y 50 to 70. The card's shadow repeats that too, 4 pt lower, down
    // to 74, so 75 is the first clear point to test.
    EXPECT_EQ(pixelAt(bitmap, 60, 75), pixelOf(UIColor::whiteColor()));
    EXPECT_EQ(pixelAt(bitmap, 20, 20), pixelOf(UIColor::whiteColor()));
}

TEST_F(ViewDrawingTest, PicturesFollowTheirContentMode) {
    // A picture of 20 by 10 points: red on its left half, blue on its right.
    const auto picture = std::make_shared<UIImage>(testing::redBlueBitmap(40, 20), 2);
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0};
    struct Case {
        const char* name;
        UIViewContentMode mode;
        CGPoint point;
        Pixel expected;
    };
    // The view is 40 by 40 and the picture 20 by 10. Fitting doubles it to 40 by 20, which leaves
    // y 0 to 10 and 30 to 40 clear. Filling takes it times four to 80 by 40, centred, so the
    // colours still meet at x = 20. Centred at its own size it covers x 10 to 30 and y 15 to 25.
    const Case cases[] = {
        {"fill stretches", UIViewContentMode::ScaleToFill, {10, 5}, red},
        {"fill stretches", UIViewContentMode::ScaleToFill, {30, 35}, blue},
        {"fit leaves bands", UIViewContentMode::ScaleAspectFit, {10, 5}, clear},
        {"fit keeps the ratio", UIViewContentMode::ScaleAspectFit, {10, 20}, red},
        {"fit keeps the ratio", UIViewContentMode::ScaleAspectFit, {30, 20}, blue},
        {"aspect fill covers", UIViewContentMode::ScaleAspectFill, {2, 2}, red},
        {"aspect fill covers", UIViewContentMode::ScaleAspectFill, {38, 38}, blue},
        {"centre keeps the size", UIViewContentMode::Center, {5, 20}, clear},
        {"centre keeps the size", UIViewContentMode::Center, {15, 20}, red},
        {"centre keeps the size", UIViewContentMode::Center, {25, 20}, blue},
    };
    for (const Case& test : cases) {
        auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, 40, 40));
        view->setClipsToBounds(true);
        view->setImage(picture);
        view->setContentMode(test.mode);
        Bitmap bitmap = ViewRenderer::drawView(*view, kScale);
        EXPECT_EQ(pixelAt(bitmap, test.point.x, test.point.y), test.expected) << test.name;
    }
}

TEST_F(ViewDrawingTest, TheTreeIsDrawnWithOffsetsClippingHidingAlphaAndCorners) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::whiteColor());
    auto scroller = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    scroller->setClipsToBounds(true);
    scroller->setBounds(CGRectMake(0, 20, 50, 50));  // scrolled down by 20
    // Content at y 20 to 30 is seen 20 pt higher, at 0 to 10. It is also 80 pt wide in a scroller
    // of 50, so its right part has to be cut off.
    auto content = std::make_shared<UIView>(CGRectMake(0, 20, 80, 10));
    content->setBackgroundColor(UIColor::blackColor());
    scroller->addSubview(content);
    auto hidden = std::make_shared<UIView>(CGRectMake(60, 0, 40, 40));
    hidden->setBackgroundColor(UIColor::blackColor());
    hidden->setHidden(true);
    auto faded = std::make_shared<UIView>(CGRectMake(60, 60, 40, 40));
    faded->setBackgroundColor(UIColor::blackColor());
    faded->setAlpha(0.5);
    auto rounded = std::make_shared<UIView>(CGRectMake(0, 60, 40, 40));
    rounded->setBackgroundColor(UIColor::blackColor());
    // Half of the side makes a circle around (20, 80). The point (1, 61) is about 27 pt from that
    // centre, outside the radius of 20.
    rounded->layer().cornerRadius = 20;
    for (const auto& view : {scroller, hidden, faded, rounded}) {
        root->addSubview(view);
    }
    Bitmap bitmap = ViewRenderer::drawView(*root, kScale);

    const Pixel white{255, 255, 255, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(pixelAt(bitmap, 10, 5), black);   // content moved up by the offset
    EXPECT_EQ(pixelAt(bitmap, 10, 25), white);  // no longer where its frame says
    EXPECT_EQ(pixelAt(bitmap, 55, 5), white);   // clipped at the scroller's edge
    EXPECT_EQ(pixelAt(bitmap, 80, 20), white);  // hidden
    const Pixel half = pixelAt(bitmap, 80, 80);
    // Half black over white is 255 * 0.5, or about 128.
    EXPECT_NEAR(half[0], 128, 2);
    EXPECT_EQ(pixelAt(bitmap, 1, 61), white);  // outside the rounded corner
    EXPECT_EQ(pixelAt(bitmap, 20, 80), black);
}

TEST_F(ViewDrawingTest, AScrollViewKeepsWhatLiesAboveItsContentInsideItsBounds) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::whiteColor());
    auto scroller = std::make_shared<UIScrollView>(CGRectMake(0, 50, 100, 50));
    // Scrolled to the top, this view would lie at y 10 to 50 on the root, so the sample at 30 is
    // black unless the scroll view clips. Clipping is not switched on here; it has to come with
    // the scroll view.
    auto above = std::make_shared<UIView>(CGRectMake(0, -40, 100, 40));  // as a pull-to-refresh view
    above->setBackgroundColor(UIColor::blackColor());
    scroller->addSubview(above);
    root->addSubview(scroller);
    Bitmap bitmap = ViewRenderer::drawView(*root, kScale);
    EXPECT_EQ(pixelAt(bitmap, 50, 30), (Pixel{255, 255, 255, 255}));
}

TEST_F(ViewDrawingTest, ASpinningIndicatorDrawsSpokesInItsColourAndAStoppedOneNothing) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 30, 30));
    root->setBackgroundColor(UIColor::whiteColor());
    auto indicator = std::make_shared<UIActivityIndicatorView>(CGRectMake(0, 0, 30, 30));
    indicator->setColor(kBorderColor);
    root->addSubview(indicator);
    const Pixel white{255, 255, 255, 255};
    Bitmap stopped = ViewRenderer::drawView(*root, kScale);
    EXPECT_EQ(pixelAt(stopped, 15, 5), white);  // hidden until it spins

    indicator->startAnimating();
    Bitmap spinning = ViewRenderer::drawView(*root, kScale);
    // The sample is 10 pt straight above the centre of the 30 pt view, on the spoke, while (15,
    // 15) is the centre itself.
    EXPECT_EQ(pixelAt(spinning, 15, 5), pixelOf(kBorderColor));  // the first spoke, straight up
    EXPECT_EQ(pixelAt(spinning, 15, 15), white);                  // the hub stays empty

    indicator->stopAnimating();
    EXPECT_TRUE(indicator->isHidden());
    Bitmap stoppedAgain = ViewRenderer::drawView(*root, kScale);
    EXPECT_EQ(pixelAt(stoppedAgain, 15, 5), white);
}

TEST_F(ViewDrawingTest, AButtonCentresItsTitleAndAFieldInsetsItsText) {
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 240, 40));
    bar->setBackgroundColor(UIColor::whiteColor());
    auto button = std::make_shared<UIButton>(CGRectMake(140, 0, 100, 40));
    button->setTitle("发送", UIControlStateNormal);
    // The title has to be dark, since inkIn finds nothing but dark pixels.
    button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 130, 40));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setText("说点什么");
    bar->addSubview(button);
    bar->addSubview(field);
    bar->layoutIfNeeded();
    testing::saveScreenshot(*bar, "bar");
    Bitmap bitmap = ViewRenderer::drawView(*bar, kScale);

    // Only the part from 140 pt on is searched, so the field's text on the left cannot widen the
    // title's box. The button spans 140 to 240, which puts its centre at 190.
    const InkBox title = inkIn(bitmap, 140 * kScale, 0, bitmap.width(), bitmap.height());
    ASSERT_FALSE(title.empty());
    const double titleWidth = NSStringDrawing::widthOfText("发送", button->titleLabel()->font());
    EXPECT_NEAR((title.left + title.right) / 2.0, 190 * kScale, 2);
    EXPECT_LE(title.right - title.left, titleWidth * kScale);
    EXPECT_NEAR((title.top + title.bottom) / 2.0, 20 * kScale, 3);

    const InkBox text = inkIn(bitmap, 0, 0, 130 * kScale, bitmap.height());
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.left, 7 * kScale);
    EXPECT_LE(text.right,
              (7 + NSStringDrawing::widthOfText("说点什么", field->font())) * kScale + 1);

    // Centred text ends where a right view (a chooser's arrow) starts: none of it lies under
    // the arrow.
    field->setBorderStyle(UITextBorderStyle::None);
    field->setTextAlignment(NSTextAlignment::Center);
    field->setText("选一个风景好的地方");
    // The view gets no background, so any ink found from x = 100 on must be text that ran under
    // it. The field starts at x = 0, so its coordinates are also those of the bar.
    field->setRightView(std::make_shared<UIView>(CGRectMake(100, 13, 14, 14)));
    Bitmap withArrow = ViewRenderer::drawView(*bar, kScale);
    EXPECT_TRUE(inkIn(withArrow, 100 * kScale, 0, 130 * kScale, withArrow.height()).empty());
    EXPECT_FALSE(inkIn(withArrow, 0, 0, 100 * kScale, withArrow.height()).empty());
}

TEST_F(ViewDrawingTest, ScreenshotsAreWrittenOnlyWhenAFolderIsNamed) {
    testing::TempDir folder;
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 30, 20));
    view->setBackgroundColor(kCellColor);
    const char* before = std::getenv("QUELTO_SCREENSHOTS");
    // The value is copied because the pointer from getenv may stop being valid once the variable
    // is changed. It is put back below, so the other tests save their pictures where the caller
    // asked.
    const std::string saved = before ? before : "";
    unsetenv("QUELTO_SCREENSHOTS");
    testing::saveScreenshot(*view, "none");
    setenv("QUELTO_SCREENSHOTS", folder.path().c_str(), 1);
    testing::saveScreenshot(*view, "small");
    if (before) {
        setenv("QUELTO_SCREENSHOTS", saved.c_str(), 1);
    } else {
        unsetenv("QUELTO_SCREENSHOTS");
    }

    const auto written =
        folder.path() / "ViewDrawingTest.ScreenshotsAreWrittenOnlyWhenAFolderIsNamed-small.png";
    // A single file is expected. The first call ran with no folder named and must not have written
    // anything here, under any name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    auto decoded = ImageCodec::decodeFile(written);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 60);
    EXPECT_EQ(pixelAt(*decoded, 15, 10), pixelOf(kCellColor));
}

TEST_F(ViewDrawingTest, AViewTooLargeToDrawGivesNoPicture) {
    auto huge = std::make_shared<UIView>(CGRectMake(0, 0, 100000, 100000));
    testing::TempDir folder;
    // At 2 pixels per point this view would need 200000 pixels a side, some 160 GB at 4 bytes
    // each. Each way of drawing reports that in its own manner: an empty bitmap, a null image or
    // false. A view without any size gives an empty bitmap as well.
    EXPECT_TRUE(ViewRenderer::drawView(*huge, kScale).empty());
    EXPECT_EQ(ViewRenderer::imageOfView(*huge), nullptr);
    EXPECT_FALSE(ViewRenderer::drawViewToPNG(*huge, folder.path() / "huge.png"));
    EXPECT_TRUE(ViewRenderer::drawView(UIView(CGRectZero)).empty());
}

// Pixels inside `rect` (in points) that `matches` accepts.
int pixelsIn(Bitmap& bitmap, CGRect rect, const std::function<bool(const std::uint8_t*)>& matches) {
    // Takes points and clips them to the bitmap on all four sides, unlike redIn, so the rectangle
    // may stick out of the window.
    int count = 0;
    for (int y = std::max(0, static_cast<int>(rect.origin.y * kScale));
         y < std::min(bitmap.height(), static_cast<int>(CGRectGetMaxY(rect) * kScale)); ++y) {
        for (int x = std::max(0, static_cast<int>(rect.origin.x * kScale));
             x < std::min(bitmap.width(), static_cast<int>(CGRectGetMaxX(rect) * kScale)); ++x) {
            count += matches(bitmap.pixel(x, y));
        }
    }
    return count;
}

bool isWhite(const std::uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
// The limits for green shut out pure blue, which has none, and white and light greys, which have
// too much. Pale pixels at the edges of letters are not counted.
bool isSystemBlue(const std::uint8_t* p) { return p[2] > 200 && p[0] < 100 && p[1] > 60 && p[1] < 180; }
// Stricter than isInk, at 100 instead of 160, and blind to alpha, so a clear pixel would count as
// dark. Use it on opaque drawings such as a whole window.
bool isDark(const std::uint8_t* p) { return std::max({p[0], p[1], p[2]}) < 100; }

// A white screen in a navigation stack in a 320 x 480 window, drawn whole.
class ScreenDrawingTest : public testing::WorldTest {
protected:
    // The members below already exist when this body runs. The screen's size is set first because
    // the window takes its bounds from it.
    ScreenDrawingTest() {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 480));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        screen->setTitle("设置");
        screen->view()->setBackgroundColor(UIColor::whiteColor());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        world.loop().pump();
    }

    Bitmap draw(const std::string& name) {
        // Runs what is waiting in the loop before drawing, so a test can change its views and call
        // this straight away. The picture it returns is drawn whether or not a screenshot is
        // saved.
        world.loop().pump();
        testing::saveScreenshot(*window, name);
        return ViewRenderer::drawView(*window, kScale);
    }

    // The order of these members matters: they are initialised from top to bottom, and the stack
    // is built around the screen.
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::shared_ptr<UINavigationController> stack = std::make_shared<UINavigationController>(screen);
    std::shared_ptr<UIWindow> window;
};

TEST_F(ScreenDrawingTest, TheNavigationBarShowsItsColourTitleAndButtonsUnderTheStatusBar) {
    const UIColor green = UIColor::fromRGB(46, 183, 144);
    UINavigationBar& bar = stack->navigationBar();
    bar.setBarTintColor(green);
    bar.setTintColor(UIColor::whiteColor());
    TextAttributes title;
    title.foregroundColor = UIColor::whiteColor();
    bar.setTitleTextAttributes(title);
    // A second controller is pushed because the first one in a stack has nothing to go back to,
    // and this test wants a back button on the left.
    auto details = std::make_shared<UIViewController>();
    details->setTitle("详情");
    details->navigationItem().setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>("保存", UIBarButtonItemStyle::Plain, [](UIBarButtonItem*) {}));
    stack->pushViewController(details, false);
    details->view()->setBackgroundColor(UIColor::whiteColor());
    Bitmap bitmap = draw("bar");

    // The bar's colour from the top of the screen to 64 pt, the screen under it.
    for (const CGPoint point : {CGPointMake(3, 3), CGPointMake(3, 40), CGPointMake(160, 21), CGPointMake(316, 62)}) {
        EXPECT_EQ(pixelAt(bitmap, point.x, point.y), pixelOf(green)) << point.x << ", " << point.y;
    }
    EXPECT_EQ(pixelAt(bitmap, 160, 100), pixelOf(UIColor::whiteColor()));
    // The time in the status bar; the title in the middle, the back button left, "保存" right.
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(130, 0, 60, 20), isDark), 0);
    // White is counted in three separate parts of the green bar. Since title and buttons were all
    // set to white, green does not disturb the counts, and the dark time in the status bar is
    // checked apart from them.
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(120, 20, 80, 44), isWhite), 20);
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(0, 20, 90, 44), isWhite), 20);
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(260, 20, 60, 44), isWhite), 20);
    // From 66 to 480 pt the screen must be free of dark pixels, so nothing of the bar may hang
    // down below its edge at 64.
    EXPECT_EQ(pixelsIn(bitmap, CGRectMake(0, 66, 320, 414), isDark), 0);

    // Hidden, the bar is not drawn.
    stack->setNavigationBarHidden(true, false);
    Bitmap hidden = draw("bar-hidden");
    EXPECT_EQ(pixelAt(hidden, 3, 40), pixelOf(UIColor::whiteColor()));
}

// A table's section index runs down its right edge over its rows, in the table's colour.
TEST_F(ScreenDrawingTest, ATablesSectionIndexRunsDownItsRightEdgeOverItsRows) {
    struct Letters : UITableViewDataSource {
        // Two sections but three index titles: the index is drawn from its own list and need not
        // match the sections in number.
        std::size_t numberOfSectionsInTableView(UITableView*) override { return 2; }
        std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t) override { return 20; }
        std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, NSIndexPath) override {
            auto cell = std::make_shared<UITableViewCell>();
            cell->setBackgroundColor(UIColor::whiteColor());
            return cell;
        }
        std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override { return {"A", "B", "#"}; }
    } letters;
    stack->setNavigationBarHidden(true, false);
    auto table = std::make_shared<UITableView>(CGRectMake(0, 20, 320, 460));
    table->setDataSource(&letters);
    screen->view()->addSubview(table);
    table->reloadData();
    // The last 16 pt of the 320 pt width, over the table's full height.
    const CGRect strip = CGRectMake(304, 20, 16, 460);
    Bitmap blue = draw("section-index");
    EXPECT_GT(pixelsIn(blue, strip, isSystemBlue), 10);
    table->sectionIndexColor = UIColor::darkGrayColor();
    Bitmap grey = draw("section-index-grey");
    // With the colour changed no blue is left, which also proves that the blue counted before came
    // from the index and not from the rows.
    EXPECT_EQ(pixelsIn(grey, strip, isSystemBlue), 0);
    EXPECT_GT(pixelsIn(grey, strip, isDark), 10);
    EXPECT_EQ(pixelsIn(grey, CGRectMake(0, 20, 300, 460), isDark), 0) << "only down the edge";
}

TEST_F(ScreenDrawingTest, AnAlertLiesInTheMiddleOverTheDimmedScreen) {
    stack->setNavigationBarHidden(true, false);
    // Kept to be compared whole with the later pictures: it must differ while the alert is up and
    // be equal, byte for byte, once a button was tapped.
    const Bitmap before = draw("before-alert");
    auto alert = std::make_shared<UIAlertView>("提示", "确定退出?", nullptr, "取消", std::vector<std::string>{"退出"});
    alert->show();
    Bitmap bitmap = draw("alert");
    EXPECT_NE(bitmap.rgba(), before.rgba());

    // Dimmed around it, its panel in the middle, dark text above blue buttons.
    for (const CGPoint point : {CGPointMake(20, 100), CGPointMake(300, 400)}) {
        // The white screen comes out at 153, which is 255 * 0.6.
        EXPECT_NEAR(pixelAt(bitmap, point.x, point.y)[0], 153, 1) << point.x << ", " << point.y;
    }
    const CGRect panel = CGRectMake(25, 180, 270, 120);
    EXPECT_NEAR(pixelAt(bitmap, 30, 240)[0], 247, 1);
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(25, 180, 270, 60), isDark), 50);
    // The panel's 270 pt are halved at x = 160, so each button is looked for on its own. One
    // button drawn across the whole width could not pass for two, as both halves need blue and the
    // texts are short.
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(25, 250, 135, 60), isSystemBlue), 20);
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(160, 250, 135, 60), isSystemBlue), 20);
    // No blue may appear more than 20 pt above or below the panel, so the buttons belong to it and
    // are not spread over the screen.
    EXPECT_EQ(pixelsIn(bitmap, CGRectMake(0, 0, 320, panel.origin.y - 20), isSystemBlue), 0);
    EXPECT_EQ(pixelsIn(bitmap, CGRectMake(0, CGRectGetMaxY(panel) + 20, 320, 100), isSystemBlue), 0);

    alert->tapButtonAtIndex(0);
    EXPECT_EQ(draw("alert-gone").rgba(), before.rgba());
}

TEST_F(ScreenDrawingTest, ASystemActionSheetRisesFromTheBottomOverTheDimmedScreen) {
    auto sheet = std::make_shared<UIActionSheet>("头像", nullptr, "取消", std::nullopt,
                                                 std::vector<std::string>{"拍照", "从相册选择"});
    sheet->showInView(screen->view());
    Bitmap bitmap = draw("sheet");
    // The whole screen is dimmed, the navigation bar too.
    EXPECT_NEAR(pixelAt(bitmap, 160, 100)[0], 153, 1);
    // Dimmed by the same share as the white screen, 148 means the bar had about 247 before: 247 *
    // 0.6 = 148.
    EXPECT_NEAR(pixelAt(bitmap, 3, 40)[0], 148, 1);
    // The cancel button in its own group at the bottom, the others above it.
    EXPECT_NEAR(pixelAt(bitmap, 12, 450)[0], 247, 1);
    // The cancel group ends at 472, which leaves 8 pt to the bottom as at the sides. The larger
    // count for the two other buttons is taken above 420, so neither group can make up for the
    // other.
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(8, 428, 304, 44), isSystemBlue), 20);
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(8, 330, 304, 90), isSystemBlue), 40);
    // Equal red and blue mark a grey, which keeps the blue buttons out, and the limit of 200 keeps
    // the panel's own 247 out.
    EXPECT_GT(pixelsIn(bitmap, CGRectMake(20, 292, 280, 30), [](const std::uint8_t* p) {
                  return p[0] < 200 && p[0] == p[2];  // the grey title on the light panel
              }),
              0);
    EXPECT_EQ(pixelsIn(bitmap, CGRectMake(0, 0, 320, 270), isSystemBlue), 0);
}

TEST_F(ScreenDrawingTest, AToastShowsItsMessageOnADarkPanel) {
    stack->setNavigationBarHidden(true, false);
    auto toast = ToastView::showInView(screen->view(), std::nullopt, "网络不可用");
    Bitmap bitmap = draw("toast");
    const CGRect frame = toast->frame();
    // Sampled close to the upper left of the panel, where the message does not reach. The point 2
    // pt left of the panel is still plain white, so a toast does not dim the screen as an alert
    // does.
    EXPECT_NEAR(pixelAt(bitmap, frame.origin.x + 8, frame.origin.y + 3)[0], 140, 1);
    EXPECT_GT(pixelsIn(bitmap, frame, isWhite), 50);
    EXPECT_EQ(pixelAt(bitmap, frame.origin.x - 2, frame.origin.y + 3), pixelOf(UIColor::whiteColor()));
}

TEST_F(ScreenDrawingTest, TheProgressHUDShowsItsPanelSpinnerAndLabelOrItsOwnView) {
    stack->setNavigationBarHidden(true, false);
    auto hud = ProgressHUD::showHUDAddedTo(screen->view(), true);
    hud->labelText = "加载中";
    Bitmap bitmap = draw("hud");
    // The frames are asked for only after the label was set and the picture drawn, so they
    // describe what is in the bitmap.
    const ProgressHUD::Parts parts = hud->parts();
    EXPECT_NEAR(pixelAt(bitmap, parts.panel.origin.x + 4, CGRectGetMidY(parts.panel))[0], 51, 1);
    EXPECT_GT(pixelsIn(bitmap, parts.label, isWhite), 30);
    // The panel itself is at 51, so every pixel over 100 inside this frame belongs to the spinner.
    EXPECT_GT(pixelsIn(bitmap, parts.indicator, [](const std::uint8_t* p) { return p[0] > 100; }), 30);
    EXPECT_EQ(pixelAt(bitmap, parts.panel.origin.x - 2, CGRectGetMidY(parts.panel)), pixelOf(UIColor::whiteColor()));

    // A custom view on a clear panel takes the spinner's place, over the label.
    hud->hide(false);
    auto own = ProgressHUD::showHUDAddedTo(screen->view(), true);
    // A clear panel leaves the custom view as the only red thing on a white screen, which the
    // count at the end depends on.
    own->color = UIColor::clearColor();
    own->mode = ProgressHUDMode::CustomView;
    auto picture = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    picture->setBackgroundColor(UIColor::redColor());
    own->setCustomView(picture);
    own->labelText = "加载中";
    Bitmap custom = draw("hud-custom-view");
    const CGRect indicator = own->parts().indicator;
    // The view was made at (0, 0) with 40 by 40 pt. It is expected to have been moved into the
    // spinner's place with its size kept.
    EXPECT_EQ(picture->frame(), indicator);
    EXPECT_LT(CGRectGetMidY(indicator), CGRectGetMidY(own->bounds()));
    EXPECT_EQ(pixelAt(custom, CGRectGetMidX(indicator), CGRectGetMidY(indicator)), pixelOf(UIColor::redColor()));
    // The red columns 140 to 180 are the 40 pt of the view centred on a width of 320. Equal counts
    // show that it is drawn there once and nowhere else.
    EXPECT_EQ(redIn(custom, 0, 0, 320, 480), redIn(custom, 140, 0, 180, 480));
}

TEST_F(ScreenDrawingTest, PageDotsMarkTheCurrentPage) {
    stack->setNavigationBarHidden(true, false);
    auto dots = std::make_shared<UIPageControl>(CGRectMake(0, 400, 320, 30));
    dots->setNumberOfPages(4);
    dots->setCurrentPage(2);
    dots->setCurrentPageIndicatorTintColor(UIColor::redColor());
    dots->setPageIndicatorTintColor(UIColor::blueColor());
    screen->view()->addSubview(dots);
    Bitmap bitmap = draw("dots");
    const std::vector<CGRect> frames = dots->dotFrames();
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t page = 0; page < frames.size(); ++page) {
        // The frames are relative to the control, which starts at y = 400. Converting to no view
        // gives window coordinates, and those are the bitmap's.
        const CGRect dot = dots->convertRectToView(frames[page], nullptr);
        EXPECT_EQ(pixelAt(bitmap, CGRectGetMidX(dot), CGRectGetMidY(dot)),
                  pixelOf(page == 2 ? UIColor::redColor() : UIColor::blueColor()))
            << page;
    }
    // From centre to centre there is half a dot on either side and the gap between them, so one
    // dot size plus one gap.
    EXPECT_NEAR(CGRectGetMidX(frames[1]) - CGRectGetMidX(frames[0]), UIPageControl::kDotSize + UIPageControl::kDotGap,
                1e-9);

    // Pictures take the dots' place at their own sizes.
    Bitmap greenPixels(24, 24);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            std::uint8_t* p = greenPixels.pixel(x, y);
            p[1] = 255, p[3] = 255;
        }
    }
    // 24 pixels at scale 2 make a picture of 12 pt, and the current dot's frame takes that size in
    // place of the usual one.
    dots->setCurrentPageImage(std::make_shared<UIImage>(std::move(greenPixels), 2));
    Bitmap pictured = draw("dots-pictures");
    const CGRect current = dots->convertRectToView(dots->dotFrames()[2], nullptr);
    EXPECT_EQ(current.size, CGSizeMake(12, 12));
    EXPECT_EQ(pixelAt(pictured, current.origin.x + 1, current.origin.y + 1), pixelOf(UIColor::fromRGB(0, 255, 0)));
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// What the phone draws of its own over the screen: the keyboard under a focused field, a picker
// rising from the bottom, the edit menu over its target; and a list, opaque as on the phone.
TEST_F(ScreenDrawingTest, TheKeyboardThePickerAndTheEditMenuAreDrawnOverTheScreen) {
    stack->setNavigationBarHidden(true, false);
    auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 280, 40));
    screen->view()->addSubview(field);
    const Pixel keyboardGrey = pixelOf(UIColor::fromRGB(209, 212, 217));
    Bitmap before = draw("no-keyboard");
    // The same corner must have another colour beforehand, or finding the keyboard's grey there
    // later would prove nothing.
    EXPECT_NE(pixelAt(before, 2, 478), keyboardGrey);
    ASSERT_TRUE(field->becomeFirstResponder());
    Bitmap typing = draw("keyboard");
    const CGRect keyboard = UIKeyboard::current().frame();
    EXPECT_EQ(pixelAt(typing, 2, CGRectGetMaxY(keyboard) - 2), keyboardGrey);
    EXPECT_GT(pixelsIn(typing, keyboard, isDark), 100) << "the keys' letters";
    field->resignFirstResponder();

    // Today's date changes from run to run, so the checks below only ask for dark text on the
    // middle row and not for a certain day.
    const Date day = std::chrono::system_clock::now();
    auto picker = std::make_shared<ActionSheetDatePicker>("选择生日", UIDatePickerMode::Date, day, screen->view(),
                                                          [](ActionSheetDatePicker*, Date, UIView*) {});
    picker->showActionSheetPicker();
    Bitmap picking = draw("picker");
    // The wheels stand on the bottom edge of the 480 pt screen, and the bar with the two buttons
    // lies directly on top of them.
    const double wheelTop = 480 - AbstractActionSheetPicker::kWheelHeight;
    EXPECT_NEAR(pixelAt(picking, 160, 100)[0], 153, 1) << "the screen dimmed";
    EXPECT_GT(pixelsIn(picking, CGRectMake(0, wheelTop - AbstractActionSheetPicker::kBarHeight, 320, 44), isSystemBlue),
              20)
        << "Done and Cancel";
    EXPECT_EQ(pixelAt(picking, 5, wheelTop + 5), pixelOf(UIColor::whiteColor()));
    const double middle = wheelTop + AbstractActionSheetPicker::kWheelHeight / 2;
    // A band of 30 pt around the middle of the wheels, where the chosen row stands.
    EXPECT_GT(pixelsIn(picking, CGRectMake(0, middle - 15, 320, 30), isDark), 50) << "the chosen day";
    // The picker has to go before the menu is shown, as it dims the screen and covers its lower
    // part.
    picker->cancelButton()->press();

    auto bubble = std::make_shared<UIView>(CGRectMake(40, 200, 200, 40));
    screen->view()->addSubview(bubble);
    UIMenuController& menu = UIMenuController::sharedMenuController();
    menu.setMenuItems({{"复制", [] {}}, {"删除", [] {}}});
    // The rectangle is given in the bubble's own coordinates, so its bounds stand for the whole
    // bubble. On the screen that is y 200 to 240, and a menu above it must end at 200 or higher.
    menu.setTargetRect(bubble->bounds(), bubble.get());
    menu.setMenuVisible(true);
    Bitmap menuShown = draw("menu");
    const std::vector<CGRect> items = menu.itemFrames();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_LE(CGRectGetMaxY(items[0]), 200) << "above its target";
    for (const CGRect& item : items) {
        EXPECT_GT(pixelsIn(menuShown, item, isWhite), 20) << "a title on the dark bar";
        EXPECT_GT(pixelsIn(menuShown, item, isDark), 100);
    }
    menu.setMenuVisible(false);

    auto list = std::make_shared<UITableView>(CGRectMake(0, 300, 320, 100));
    // The list has no background set and no data. Laid over red, its middle at (160, 350) turns
    // white only if a table is opaque by itself.
    screen->view()->setBackgroundColor(UIColor::redColor());
    screen->view()->addSubview(list);
    Bitmap listed = draw("list");
    EXPECT_EQ(pixelAt(listed, 160, 350), pixelOf(UIColor::whiteColor()));
}

// The keyboard follows the focused field's type: a field of digits gets the pad of digits, whose
// first key covers the gap between the letter keyboard's q and w.
TEST_F(ScreenDrawingTest, AFieldOfDigitsGetsThePadOfDigits) {
    stack->setNavigationBarHidden(true, false);
    auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 280, 40));
    screen->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    const CGRect keyboard = UIKeyboard::current().frame();
    // The point lies in the first row of keys: in the letter keyboard it falls on the gap, in the
    // pad of digits on a key. One pixel is enough to tell the two apart.
    const double x = 34, y = keyboard.origin.y + 28;
    Bitmap letters = draw("letters");
    EXPECT_NE(pixelAt(letters, x, y), pixelOf(UIColor::whiteColor()));
    // The field gives up the focus before its type is changed, so each keyboard is brought up anew
    // for the type then set.
    field->resignFirstResponder();
    for (const UIKeyboardType type : {UIKeyboardType::NumberPad, UIKeyboardType::PhonePad}) {
        field->setKeyboardType(type);
        ASSERT_TRUE(field->becomeFirstResponder());
        Bitmap digits = draw("digits");
        EXPECT_EQ(pixelAt(digits, x, y), pixelOf(UIColor::whiteColor())) << static_cast<int>(type);
        field->resignFirstResponder();
    }
}

}  // namespace
}  // namespace quelto
