/*
 * Draws the view once, when the Drawing is made, and judges later questions against that one
 * bitmap. To check a part, shows() draws it again on its own and looks for its pixels at the place
 * frameOf() gives, within what visibleRectOf() leaves uncut. showsText() walks the tree for views
 * holding the text and hands them to shows(). Only the bitmap is a snapshot: frames, hidden flags
 * and texts are read from the live view, so a view changed afterwards needs a new Drawing.
 */
#include "support/Drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include "foundation/NSStringFromClass.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"
#include "ui/UIView.h"
#include "ui/ViewRenderer.h"

namespace quelto::testing {

namespace {

// Below this a part is too small a show to tell from noise.
constexpr int kFewestInkPixels = 6;
// Antialiasing, resampling and JPEG tones move a pixel this far from where the part alone has it.
constexpr int kTolerance = 40;
// Of the pixels a part draws, this share must show where it lies.
constexpr double kShareShown = 0.9;

const std::uint8_t* pixelOf(const Bitmap& bitmap, int x, int y) {
    // Rows follow one another with four bytes a pixel: in a bitmap 100 wide, (3, 2) starts at byte
    // (2 * 100 + 3) * 4 = 812. Nothing checks the range, so callers keep x and y inside the
    // bitmap.
    return bitmap.rgba().data() + (static_cast<std::size_t>(y) * bitmap.width() + x) * 4;
}

bool isClose(const std::uint8_t* a, const std::uint8_t* b, int tolerance) {
    // Alpha, the fourth byte, is not compared. The bytes widen to int before the subtraction, so
    // 10 - 200 gives -190 and not a wrapped value.
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
           std::abs(a[2] - b[2]) <= tolerance;
}

// The texts a view shows in its own right: a label's, a field's or its placeholder, a text view's.
std::vector<std::string> textsOf(const UIView& view) {
    if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        return {label->attributedText() ? label->attributedText()->string() : label->text()};
    }
    if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        return {field->text().empty() ? field->placeholder() : field->text()};
    }
    if (const auto* textView = dynamic_cast<const UITextView*>(&view)) {
        // Gives two entries, the text first, because describe() quotes only the front one while
        // showsText() searches both.
        return {textView->attributedText() ? textView->attributedText()->string() : textView->text(),
                textView->placeholder()};
    }
    return {};
}

std::string describe(const UIView& view) {
    const std::vector<std::string> texts = textsOf(view);
    return NSStringFromClass(typeid(view)) + (texts.empty() ? "" : " \"" + texts.front() + "\"");
}

// Calls `visit` on every view of the tree that is not hidden, parents first.
void forEachShownView(const UIView& view, const std::function<void(const UIView&)>& visit) {
    // Returning before the subviews leaves out the whole branch, as a hidden parent hides its
    // children too.
    if (view.isHidden() || view.alpha() <= 0) {
        return;
    }
    visit(view);
    for (const auto& subview : view.subviews()) {
        forEachShownView(*subview, visit);
    }
}

}  // namespace

Drawing::Drawing(const UIView& view) : view_(view), bitmap_(ViewRenderer::drawView(view, kScale)) {}

CGSize Drawing::size() const { return CGSizeMake(bitmap_.width() / kScale, bitmap_.height() / kScale); }

CGRect Drawing::frameOf(const UIView& part) const {
    const CGRect rect = part.convertRectToView(part.bounds(), &view_);
    // A scrolled view has bounds that do not start at zero, while the bitmap does. With a bounds
    // origin of y = 100, a part converted to y = 130 lies at 30 in the drawing.
    const CGPoint origin = view_.bounds().origin;
    return CGRectMake(rect.origin.x - origin.x, rect.origin.y - origin.y, rect.size.width, rect.size.height);
}

int Drawing::pixelsNear(const UIColor& color, CGRect rect, int tolerance) const {
    std::uint8_t wanted[4];
    color.toRGBA8(wanted);
    // Rounds outward to whole pixels and clamps to the bitmap: x from 10.3 to 20.2 points is 20.6
    // to 40.4 pixels, so columns 20 to 40 are read. A rect wholly outside leaves the loops empty
    // and counts 0.
    const int left = std::max(0, static_cast<int>(std::floor(CGRectGetMinX(rect) * kScale)));
    const int top = std::max(0, static_cast<int>(std::floor(CGRectGetMinY(rect) * kScale)));
    const int right = std::min(bitmap_.width(), static_cast<int>(std::ceil(CGRectGetMaxX(rect) * kScale)));
    const int bottom = std::min(bitmap_.height(), static_cast<int>(std::ceil(CGRectGetMaxY(rect) * kScale)));
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            count += isClose(pixelOf(bitmap_, x, y), wanted, tolerance) ? 1 : 0;
        }
    }
    return count;
}

bool Drawing::isInside(const UIView& part) const {
    for (const UIView* view = &part; view; view = view->superview()) {
        // Tested before the hidden check, so the drawn view counts as inside itself and its own
        // hidden flag or alpha does not matter here. Running out of superviews means the part
        // belongs to another tree.
        if (view == &view_) {
            return true;
        }
        if (view->isHidden() || view->alpha() <= 0) {
            return false;
        }
    }
    return false;
}

CGRect Drawing::visibleRectOf(const UIView& part) const {
    CGRect rect = CGRectIntersection(frameOf(part), CGRectMake(0, 0, size().width, size().height));
    // Starts at the superview, as a part's own clipping cuts its subviews and not itself. The
    // drawn view is left out because the drawing's edges already cut there. A part from y = 80 to
    // 120 in a clipping view that ends at 100 keeps 20 points.
    for (const UIView* view = part.superview(); view && view != &view_; view = view->superview()) {
        if (view->clipsToBounds()) {
            rect = CGRectIntersection(rect, frameOf(*view));
        }
    }
    return rect;
}

// A pixel like `pixel` at or next to (x, y) of the drawing: a part placed between pixels is
// drawn a little differently in place than on its own.
bool Drawing::matchesNear(double x, double y, const std::uint8_t* pixel) const {
    // Takes pixels, not points, and tries the nine around the rounded position. The range check
    // must come before pixelOf(), which has none.
    const int column = static_cast<int>(std::lround(x));
    const int row = static_cast<int>(std::lround(y));
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = column + dx, py = row + dy;
            if (px >= 0 && py >= 0 && px < bitmap_.width() && py < bitmap_.height() &&
                isClose(pixelOf(bitmap_, px, py), pixel, kTolerance)) {
                return true;
            }
        }
    }
    return false;
}

::testing::AssertionResult Drawing::shows(const UIView& part) const {
    if (bitmap_.empty()) {
        return ::testing::AssertionFailure() << "nothing was drawn";
    }
    if (!isInside(part)) {
        return ::testing::AssertionFailure() << describe(part) << " is hidden or not in the drawn view";
    }
    // Drawn without its superviews and siblings, this is the reference: whatever covers or
    // displaces the part in the full drawing makes the two differ.
    const Bitmap alone = ViewRenderer::drawView(part, kScale);
    const CGRect frame = frameOf(part);
    const CGRect visible = visibleRectOf(part);
    // What the part draws over its own background is what tells it apart.
    std::uint8_t background[4] = {0, 0, 0, 0};
    const bool opaque = part.backgroundColor() && part.backgroundColor()->alpha() >= 1;
    if (opaque) {
        part.backgroundColor()->toRGBA8(background);
    }
    int drawn = 0;
    int shown = 0;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            const std::uint8_t* pixel = pixelOf(alone, x, y);
            // A pixel that is not fully opaque mixes with what lies behind it in the full drawing,
            // so its colour here would prove nothing.
            if (pixel[3] < 255 || (opaque && isClose(pixel, background, kTolerance))) {
                continue;
            }
            // Pixels at the edge of what shows may be cut either way.
            const double px = frame.origin.x * kScale + x, py = frame.origin.y * kScale + y;
            // A visible span of 10 to 20 points is 20 to 40 pixels, of which 21 to 38 are judged.
            if (px < CGRectGetMinX(visible) * kScale + 1 || px > CGRectGetMaxX(visible) * kScale - 2 ||
                py < CGRectGetMinY(visible) * kScale + 1 || py > CGRectGetMaxY(visible) * kScale - 2) {
                continue;
            }
            // Counted after the cuts above, so a part half scrolled out of sight is judged by its
            // visible half alone.
            ++drawn;
            shown += matchesNear(px, py, pixel) ? 1 : 0;
        }
    }
    // Without this a part that draws nothing would pass, since 0 shown of 0 drawn is not below the
    // share.
    if (drawn < kFewestInkPixels) {
        return ::testing::AssertionFailure() << describe(part) << " draws nothing where it can be seen";
    }
    if (shown < drawn * kShareShown) {
        return ::testing::AssertionFailure() << describe(part) << " shows only " << shown << " of the " << drawn
                                             << " pixels it draws where it lies";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Drawing::showsText(const std::string& text) const {
    std::optional<::testing::AssertionResult> seen;
    forEachShownView(view_, [&](const UIView& view) {
        // The walk cannot be stopped, so once a match shows, the remaining visits return at once.
        if (seen && *seen) {
            return;
        }
        for (const std::string& shownText : textsOf(view)) {
            if (shownText.find(text) != std::string::npos) {
                // A later match replaces an earlier failure: text held by two labels passes if
                // either shows, and otherwise the last failure is reported.
                seen = shows(view);
                return;
            }
        }
    });
    if (!seen) {
        return ::testing::AssertionFailure() << "no label or field holds \"" << text << "\"";
    }
    return *seen;
}

}  // namespace quelto::testing
