#pragma once
// A view drawn into memory as the screen shows it, and what a test can ask of the picture: its
// size, the pixels of a colour in a part of it, and whether a view inside it (or a text) shows
// where it lies, drawn as it draws on its own, neither covered, moved nor missing. A broken
// drawing of text, pictures or the tree fails these checks. Main thread; the drawn view must
// outlive the drawing, whose checks draw its parts again.

#include <gtest/gtest.h>

#include <string>

#include "ui/Bitmap.h"
#include "ui/CGGeometry.h"
#include "ui/UIColor.h"

namespace quelto {
class UIView;
}

namespace quelto::testing {

class Drawing {
public:
    static constexpr double kScale = 2;

    explicit Drawing(const UIView& view);

    const Bitmap& bitmap() const { return bitmap_; }
    // In points; zero when nothing could be drawn.
    CGSize size() const;

    // Where `part`, a view inside the drawn one, lies in the drawing, in points.
    CGRect frameOf(const UIView& part) const;
    // How many pixels inside `rect` (points) are within `tolerance` of `color` on each channel.
    int pixelsNear(const UIColor& color, CGRect rect, int tolerance = 40) const;
    // `part` draws something, and what it draws shows where it lies in the drawing.
    ::testing::AssertionResult shows(const UIView& part) const;
    // Some label, field or text view whose text (or placeholder) holds `text` shows.
    ::testing::AssertionResult showsText(const std::string& text) const;

private:
    // The part of `part` that can show: inside the drawing and each clipping view around it.
    CGRect visibleRectOf(const UIView& part) const;
    bool isInside(const UIView& part) const;
    bool matchesNear(double x, double y, const std::uint8_t* pixel) const;

    const UIView& view_;
    Bitmap bitmap_;
};

}  // namespace quelto::testing
