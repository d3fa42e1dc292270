/*
 * Draws a view tree into a cairo image surface and returns it as a bitmap, a picture or a PNG
 * file. drawView makes the surface and scales the context once, so that the drawing below it works
 * in points; drawTree then paints a view and recurses into its subviews with the origin moved to
 * each. A subview with a shadow goes through drawWithShadow, which calls drawTree in its turn.
 * Text is cut into lines, then into segments of one look, and each segment becomes a Pango layout.
 * Helpers that move or clip the context save it first and restore it, so that siblings do not
 * affect one another.
 */
#include "ui/ViewRenderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "foundation/UTF16.h"
#include "ui/CAGradientLayer.h"
#include "ui/CAShapeLayer.h"
#include "ui/ImageCodec.h"
#include "ui/NSStringDrawing.h"
#include "ui/NSTextAttachment.h"
#include "ui/ScreenChrome.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"
#include "ui/UISwitch.h"
#include "ui/UITextView.h"
#include "ui/UIView.h"
#include "ui/UIWindow.h"

namespace quelto {

namespace {

// The family of the font whose advances the text model's table holds (see UIFont.cpp).
constexpr const char* kFontFamily = "Noto Sans CJK SC";
// How far a bordered text field's text sits from its sides.
constexpr double kFieldTextInset = 7;

// Turns a C release function into a deleter type for unique_ptr, so that early returns also free
// cairo and Pango objects. The function is a template argument, so the deleter itself holds no
// state.
template <class T, void (*Destroy)(T*)>
struct Releaser {
    void operator()(T* object) const { Destroy(object); }
};
using Surface = std::unique_ptr<cairo_surface_t, Releaser<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Releaser<cairo_t, cairo_destroy>>;
using FontOptions = std::unique_ptr<cairo_font_options_t,
                                    Releaser<cairo_font_options_t, cairo_font_options_destroy>>;
using FontDescription =
    std::unique_ptr<PangoFontDescription,
                    Releaser<PangoFontDescription, pango_font_description_free>>;

// g_object_unref takes an untyped pointer, while Releaser wants a function of exactly
// PangoLayout*, hence this wrapper.
void unrefLayout(PangoLayout* layout) {
    g_object_unref(layout);
}
using Layout = std::unique_ptr<PangoLayout, Releaser<PangoLayout, unrefLayout>>;

// Whether a UTF-8 byte starts a character (it is no continuation byte).
bool startsCharacter(char byte) {
    // Continuation bytes have the bits 10 on top, so 0x80 to 0xBF give 0x80 under the mask. The
    // letter a (0x61) gives 0x40 and a lead byte such as 0xE4 gives 0xC0.
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

void setColor(cairo_t* cr, const UIColor& color) {
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
}

// Only adds the outline to the current path; the caller then fills it, strokes it or clips to it.
void addRoundedRect(cairo_t* cr, CGRect rect, double radius) {
    // Half the shorter side is the limit, or arcs on opposite corners would overlap: a rectangle
    // of 100 by 20 asked for a radius of 15 gets 10. A negative radius, which drawBorder passes
    // for a square corner, becomes 0 and gives a plain rectangle.
    radius = std::clamp(radius, 0.0, std::min(rect.size.width, rect.size.height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        return;
    }
    const double left = CGRectGetMinX(rect), top = CGRectGetMinY(rect);
    const double right = CGRectGetMaxX(rect), bottom = CGRectGetMaxY(rect);
    // Starts a subpath of its own, so that no line runs from an earlier current point to the first
    // arc.
    cairo_new_sub_path(cr);
    // With y pointing down, growing angles turn clockwise and -M_PI / 2 points up. The corners
    // follow as top right, bottom right, bottom left, top left, and cairo_arc itself adds the
    // straight side that leads to each next arc.
    cairo_arc(cr, right - radius, top + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, right - radius, bottom - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, left + radius, bottom - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, left + radius, top + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Cairo keeps premultiplied native-endian ARGB words; bitmaps are straight RGBA bytes.
Surface surfaceFromBitmap(const Bitmap& bitmap) {
    Surface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height()));
    // Cairo reports a failed creation through the surface's status and not by a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    // Writing pixels directly needs a flush before and cairo_surface_mark_dirty after, so that
    // cairo does not go on with content it has cached.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const auto& rgba = bitmap.rgba();
    for (int y = 0; y < bitmap.height(); ++y) {
        // Rows lie stride bytes apart, which can be more than four times the width. The cast to
        // size_t comes before the multiplication, so the offset is not computed in int.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint8_t* in =
                rgba.data() + (static_cast<std::size_t>(y) * bitmap.width() + x) * 4;
            const std::uint32_t alpha = in[3];
            const auto premultiply = [alpha](std::uint32_t value) {
                // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) /
                // 255 = 100. A value of 255 gives alpha itself, so no channel exceeds alpha, as
                // premultiplied pixels require.
                return (value * alpha + 127) / 255;
            };
            row[x] = alpha << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 |
                     premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// The way back from surfaceFromBitmap; the surface must hold 32-bit ARGB words, since each one is
// taken apart by shifts.
Bitmap bitmapFromSurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = row[x];
            const std::uint32_t alpha = word >> 24;
            // Divides alpha out again, rounding to the nearest value: 100 at alpha 128 gives
            // (25500 + 64) / 128 = 199. As 200 had become 100 on the way in, a translucent pixel
            // may come back a little changed. Alpha 0 gives 0 and avoids the division; the minimum
            // keeps a channel larger than its alpha from wrapping around in a byte.
            const auto unpremultiply = [alpha](std::uint32_t value) {
                return static_cast<std::uint8_t>(
                    alpha == 0 ? 0
                               : std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
            };
            std::uint8_t* out = bitmap.pixel(x, y);
            out[0] = unpremultiply(word >> 16 & 0xFF);
            out[1] = unpremultiply(word >> 8 & 0xFF);
            out[2] = unpremultiply(word & 0xFF);
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return bitmap;
}

// Where a picture of `size` goes in `bounds` under a content mode.
CGRect imageRect(CGSize size, CGRect bounds, UIViewContentMode mode) {
    // Only the size of the bounds counts here: the result is measured from their corner, and
    // drawImage adds the origin. The picture's size must not be zero, because the aspect modes
    // divide by it.
    const double width = bounds.size.width, height = bounds.size.height;
    switch (mode) {
        case UIViewContentMode::ScaleAspectFit:
        case UIViewContentMode::ScaleAspectFill: {
            const double sx = width / size.width, sy = height / size.height;
            // Fit takes the smaller ratio and fill the larger. A picture of 200 by 100 in bounds
            // of 100 by 100 has the ratios 0.5 and 1: fit gives 100 by 50 at y 25, fill gives 200
            // by 100 at x -50, which reaches past both sides.
            const double factor =
                mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            size = CGSizeMake(size.width * factor, size.height * factor);
            return CGRectMake((width - size.width) / 2, (height - size.height) / 2, size.width,
                              size.height);
        }
        case UIViewContentMode::Center:
            return CGRectMake((width - size.width) / 2, (height - size.height) / 2, size.width,
                              size.height);
        case UIViewContentMode::Top:
            return CGRectMake((width - size.width) / 2, 0, size.width, size.height);
        case UIViewContentMode::Bottom:
            return CGRectMake((width - size.width) / 2, height - size.height, size.width,
                              size.height);
        case UIViewContentMode::Left:
            return CGRectMake(0, (height - size.height) / 2, size.width, size.height);
        case UIViewContentMode::Right:
            return CGRectMake(width - size.width, (height - size.height) / 2, size.width,
                              size.height);
        case UIViewContentMode::ScaleToFill:
        case UIViewContentMode::Redraw:
            break;
    }
    return CGRectMake(0, 0, width, height);
}

// Paints `piece` (in pixels of `surface`) over `target` (in points): stretched, or repeated
// at the picture's own scale.
void drawPiece(cairo_t* cr, cairo_surface_t* surface, CGRect piece, CGRect target, bool tiles,
               double pixelsPerPoint) {
    // Empty pieces are normal, since cuts() can leave no room for a middle part. Leaving here also
    // keeps the scales below from dividing by zero.
    if (piece.size.width <= 0 || piece.size.height <= 0 || target.size.width <= 0 ||
        target.size.height <= 0) {
        return;
    }
    // The piece gets a surface of its own, so that padding and repeating start from its own edges
    // and do not take in the neighbouring parts of the picture.
    const Surface part(cairo_surface_create_for_rectangle(surface, piece.origin.x, piece.origin.y,
                                                          piece.size.width, piece.size.height));
    cairo_save(cr);
    // Both extend modes go on without end, so the clip is what keeps cairo_paint inside the
    // target.
    cairo_rectangle(cr, target.origin.x, target.origin.y, target.size.width, target.size.height);
    cairo_clip(cr);
    cairo_translate(cr, target.origin.x, target.origin.y);
    if (tiles) {
        // A pixel covers 1 / pixelsPerPoint points: at 2 pixels per point, a piece 20 pixels wide
        // repeats every 10 points.
        cairo_scale(cr, 1 / pixelsPerPoint, 1 / pixelsPerPoint);
    } else {
        cairo_scale(cr, target.size.width / piece.size.width, target.size.height / piece.size.height);
    }
    cairo_set_source_surface(cr, part.get(), 0, 0);
    // Padding continues the edge pixels where the filter reads beyond the piece; otherwise a
    // stretched piece would fade out along its edges and show seams beside its neighbours.
    cairo_pattern_set_extend(cairo_get_source(cr), tiles ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Cuts along three values: the first cap, the middle, the last cap; caps wider than the room
// share it in proportion.
std::array<double, 4> cuts(double first, double last, double length) {
    const double caps = first + last;
    // Caps of 10 and 30 in a length of 100 need no shrinking and give {0, 10, 70, 100}. In a
    // length of 20 they shrink by 20 / 40 = 0.5 to 5 and 15, which gives {0, 5, 5, 20} and an
    // empty middle.
    const double shrink = caps > length && caps > 0 ? length / caps : 1;
    return {0, first * shrink, length - last * shrink, length};
}

// A resizable picture: corners kept, edges stretched along their side, the middle stretched
// or tiled by its resizing mode.
void drawNineParts(cairo_t* cr, cairo_surface_t* surface, const UIImage& image, const Bitmap& pixels,
                   CGRect rect) {
    const UIEdgeInsets caps = image.capInsets();
    // Cap insets are in points, so the source cuts need this factor: a bitmap 40 pixels wide for a
    // picture of 20 points gives 2. drawImage has already turned away a width of zero.
    const double perPoint = pixels.width() / image.size().width;
    const auto sourceX = cuts(caps.left * perPoint, caps.right * perPoint, pixels.width());
    const auto sourceY = cuts(caps.top * perPoint, caps.bottom * perPoint, pixels.height());
    // The target is cut by the same caps in points, so corners keep their natural size until the
    // rectangle becomes too small for both caps.
    const auto targetX = cuts(caps.left, caps.right, rect.size.width);
    const auto targetY = cuts(caps.top, caps.bottom, rect.size.height);
    const bool tiles = image.resizingMode() == UIImageResizingMode::Tile;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const CGRect piece = CGRectMake(sourceX[column], sourceY[row],
                                            sourceX[column + 1] - sourceX[column],
                                            sourceY[row + 1] - sourceY[row]);
            const CGRect target = CGRectMake(rect.origin.x + targetX[column], rect.origin.y + targetY[row],
                                             targetX[column + 1] - targetX[column],
                                             targetY[row + 1] - targetY[row]);
            // Tiling is for parts in the middle row or the middle column; the four corners are
            // drawn once.
            drawPiece(cr, surface, piece, target, tiles && (row == 1 || column == 1), perPoint);
        }
    }
}

void drawImage(cairo_t* cr, const UIImage& image, CGRect bounds, UIViewContentMode mode) {
    const CGSize size = image.size();
    // A size of zero would be divided by in imageRect and drawNineParts.
    if (image.isPlaceholder() || size.width <= 0 || size.height <= 0) {
        return;
    }
    const Bitmap pixels = image.uprightBitmap();
    const Surface surface = surfaceFromBitmap(pixels);
    if (!surface) {
        return;
    }
    CGRect rect = imageRect(size, bounds, mode);
    // imageRect measures from the corner of the bounds. The origin matters for attachments, whose
    // bounds lie somewhere along a line of text.
    rect.origin.x += bounds.origin.x;
    rect.origin.y += bounds.origin.y;
    const UIEdgeInsets caps = image.capInsets();
    // One positive cap is enough for nine parts, which then fill the rectangle that the content
    // mode gave.
    if (caps.top > 0 || caps.left > 0 || caps.bottom > 0 || caps.right > 0) {
        drawNineParts(cr, surface.get(), image, pixels, rect);
        return;
    }
    // Without tiling the scale follows from piece and target, so the last argument has no effect.
    drawPiece(cr, surface.get(), CGRectMake(0, 0, pixels.width(), pixels.height()), rect, false,
              1);
}

// One line of text with its left end at `x` and its baseline at `baseline`.
void drawLine(cairo_t* cr, const std::string& text, const UIFont& font, double x, double baseline) {
    Layout layout(pango_cairo_create_layout(cr));
    // Unhinted metrics, so glyphs advance by the widths the text model measured with.
    const FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options.get());
    // The layout was made before the options were set on its context and has to be told, or it may
    // keep what it worked out with the old ones.
    pango_layout_context_changed(layout.get());
    const FontDescription description(pango_font_description_new());
    pango_font_description_set_family(description.get(), kFontFamily);
    pango_font_description_set_weight(description.get(),
                                      font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, so the font map's resolution does not enlarge it. Pango
    // counts in fractions of PANGO_SCALE, which is 1024: a size of 17 is passed as 17408.
    pango_font_description_set_absolute_size(description.get(), font.pointSize() * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    // Pango draws a layout from its top-left corner, so the start is moved up by the distance from
    // there to the baseline.
    cairo_move_to(
        cr, x,
        baseline - static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE);
    pango_cairo_show_layout(cr, layout.get());
}

// Lines from `top` down, each aligned within `width`, in one font and colour, or in the runs of
// the styled text they were laid out from.
struct TextBlock {
    std::vector<TextLine> lines;
    UIFont font;
    UIColor color;
    NSTextAlignment alignment = NSTextAlignment::Natural;
    double top = 0;
    double width = 0;
    // Not owned: the text must outlive the block. Null means that the lines are drawn in the
    // block's font and colour alone.
    const NSAttributedString* styled = nullptr;
};

// A stretch of a line drawn in one look.
struct Segment {
    std::string text;
    TextAttributes look;
};

// Compares the attributes that drawSegments draws by, so a change in some other attribute does not
// cut a segment in two.
bool sameLook(const TextAttributes& a, const TextAttributes& b) {
    return a.font == b.font && a.foregroundColor == b.foregroundColor &&
           a.backgroundColor == b.backgroundColor && a.underlineStyle == b.underlineStyle &&
           a.attachment == b.attachment;
}

// The UTF-16 units `range` of the styled text, cut where the look changes; each attachment is
// a segment of its own.
std::vector<Segment> segmentsOf(const NSAttributedString& styled, NSRange range,
                                const TextAttributes& base) {
    // The range counts UTF-16 units while the text is kept as UTF-8, so it is converted before it
    // is indexed.
    const std::u16string units = UTF16::fromUTF8(styled.string());
    std::vector<Segment> segments;
    for (std::size_t at = range.location; at < std::min(range.end(), units.size());) {
        // A surrogate pair is taken as one step of two units, so a cut cannot fall inside it. A
        // lead unit at the very end of the text is taken alone, which keeps the index within the
        // string.
        const std::size_t next = at + (U16_IS_LEAD(units[at]) && at + 1 < units.size() ? 2 : 1);
        // Each look starts from the base, in which drawLines has set a font and a colour, because
        // drawSegments dereferences both without a check.
        TextAttributes look = base;
        look.merge(styled.attributesAtIndex(at));
        // An attachment counts only on its own marker character; other characters carrying the
        // attribute are drawn as text.
        if (look.attachment && units[at] != NSAttachmentCharacter) {
            look.attachment.reset();
        }
        if (segments.empty() || !sameLook(segments.back().look, look) || look.attachment) {
            segments.push_back({"", look});
        }
        segments.back().text += UTF16::toUTF8(std::u16string_view(units).substr(at, next - at));
        at = next;
    }
    return segments;
}

// A line wider than the box (one that was not wrapped) ends in an ellipsis where it still fits.
std::string truncatedToFit(const std::string& text, const UIFont& font, double width) {
    const std::string ellipsis = "\u2026";
    const double room = width - NSStringDrawing::widthOfText(ellipsis, font);
    // Cutting only at these places keeps UTF-8 sequences whole: characters of one, two and three
    // bytes start at 0, 1 and 3.
    std::vector<std::size_t> cuts;  // where each character starts
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (startsCharacter(text[at])) {
            cuts.push_back(at);
        }
    }
    // A binary search, which relies on longer prefixes not being narrower. It finds the first cut
    // that is too wide, so the one before is kept: with widths 0, 10, 20, 30 and room for 25, that
    // is the cut of width 20. The full length is not among the cuts, so at least the last
    // character gives way. When not even the first cut fits, only the ellipsis remains.
    const auto fits = std::partition_point(cuts.begin(), cuts.end(), [&](std::size_t cut) {
        return NSStringDrawing::widthOfText(text.substr(0, cut), font) <= room;
    });
    const std::size_t keep = fits == cuts.begin() ? 0 : *(fits - 1);
    return text.substr(0, keep) + ellipsis;
}

// A segment's advance: the text model leaves trailing blanks out of a width, as at a line's
// end, but inside a line they still move the next segment along.
double segmentWidth(const std::string& text, const UIFont& font) {
    const std::size_t kept = text.find_last_not_of(' ');
    // For two letters and two blanks, kept is 1 and 4 - 1 - 1 = 2 blanks are added back. A text of
    // blanks alone has no kept character, so its whole length counts.
    const std::size_t blanks = kept == std::string::npos ? text.size() : text.size() - kept - 1;
    return NSStringDrawing::widthOfText(text, font) + static_cast<double>(blanks) * font.advance(U' ');
}

// Draws the segments from `x` on the baseline, each advancing by its measured width; a picture
// sits on the baseline by its attachment's bounds.
void drawSegments(cairo_t* cr, const std::vector<Segment>& segments, double x, double baseline,
                  const TextLine& line) {
    for (const Segment& segment : segments) {
        const UIFont& font = *segment.look.font;
        if (const auto& attachment = segment.look.attachment) {
            // The origin's y counts upwards from the baseline: a picture 10 high with y at -2
            // reaches from 8 above the baseline to 2 below it.
            const CGRect bounds = attachment->effectiveBounds();
            if (attachment->image) {
                drawImage(cr, *attachment->image,
                          CGRectMake(x, baseline - bounds.origin.y - bounds.size.height,
                                     bounds.size.width, bounds.size.height),
                          UIViewContentMode::ScaleToFill);
            }
            // An attachment without a picture still takes up its room, while a negative width must
            // not pull the following text back.
            x += std::max(0.0, bounds.size.width);
            continue;
        }
        const double width = segmentWidth(segment.text, font);
        if (segment.look.backgroundColor) {
            // The background takes the height of the line and not of the segment's font, so that
            // neighbouring segments in different sizes form one even band.
            cairo_rectangle(cr, x, baseline - line.ascent, width, line.height);
            setColor(cr, *segment.look.backgroundColor);
            cairo_fill(cr);
        }
        setColor(cr, *segment.look.foregroundColor);
        drawLine(cr, segment.text, font, x, baseline);
        if (segment.look.underlineStyle.value_or(NSUnderlineStyleNone) != NSUnderlineStyleNone) {
            const double thickness = std::max(1.0, font.pointSize() / 17);
            cairo_rectangle(cr, x, baseline - font.descender() / 3, width, thickness);
            cairo_fill(cr);
        }
        x += width;
    }
}

void drawLines(cairo_t* cr, const TextBlock& block) {
    TextAttributes base;
    base.font = block.font;
    base.foregroundColor = block.color;
    double top = block.top;
    for (const TextLine& line : block.lines) {
        // The small tolerance keeps a line that exactly fills the width from being shortened
        // because of rounding.
        const bool tooWide = line.width > block.width + 0.01;
        const double x = NSStringDrawing::lineOriginX(line, block.width, block.alignment);
        std::vector<Segment> segments;
        // A line that is too wide loses its separate runs and is drawn in the base look, because
        // truncatedToFit measures with a single font.
        if (block.styled && !tooWide) {
            segments = segmentsOf(*block.styled, line.range, base);
        } else {
            segments.push_back(
                {tooWide ? truncatedToFit(line.text, block.font, block.width) : line.text, base});
        }
        drawSegments(cr, segments, x, top + line.ascent, line);
        top += line.height + line.spacing;
    }
}

void drawLabel(cairo_t* cr, const UILabel& label) {
    const std::vector<TextLine> lines = label.visibleLines();
    // Held by reference, because the block below stores a pointer to the text itself.
    const auto& styled = label.attributedText();
    drawLines(cr, {lines, label.font(), label.textColor(), label.textAlignment(),
                   label.topOfLines(lines), label.bounds().size.width, styled ? &*styled : nullptr});
}

const UIColor kPlaceholderColor = UIColor::colorWithWhite(0.7, 1);

// Gives one bullet per character and not per byte: a two-byte letter followed by a digit is three
// bytes and shows two bullets.
std::string bullets(const std::string& text) {
    std::string shown;
    for (const char byte : text) {
        if (startsCharacter(byte)) {
            shown += "\u2022";
        }
    }
    return shown;
}

void drawTextField(cairo_t* cr, const UITextField& field) {
    const CGSize bounds = field.bounds().size;
    if (field.borderStyle() == UITextBorderStyle::RoundedRect ||
        field.borderStyle() == UITextBorderStyle::Line) {
        const double radius = field.borderStyle() == UITextBorderStyle::RoundedRect ? 5 : 0;
        // A stroke reaches half its width to either side of the path, so starting at 0.5 puts a
        // line of width 1 between 0 and 1, inside the field.
        addRoundedRect(cr, CGRectMake(0.5, 0.5, bounds.width - 1, bounds.height - 1), radius);
        setColor(cr, field.borderStyle() == UITextBorderStyle::Line
                         ? UIColor::blackColor()
                         : UIColor::colorWithWhite(0.8, 1));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    const bool empty = field.text().empty();
    // The empty case comes first, so a secure field shows its placeholder readably and only typed
    // text becomes bullets.
    const std::string text = empty                       ? field.placeholder()
                             : field.isSecureTextEntry() ? bullets(field.text())
                                                         : field.text();
    const double inset = field.borderStyle() == UITextBorderStyle::None ? 0 : kFieldTextInset;
    const double leading = inset + (field.leftView() ? field.leftView()->frame().size.width : 0);
    // A right view sets the room by its left edge: at x 170 in a field 200 wide it takes 30, and
    // no inset is added. A left view, by contrast, adds its width to the inset.
    const double trailing = field.rightView() ? bounds.width - CGRectGetMinX(field.rightView()->frame()) : inset;
    const double width = std::max(0.0, bounds.width - leading - trailing);
    const auto lines = NSStringDrawing::lines(
        text, field.font(), CGSizeMake(width, CGFLOAT_MAX),
        {NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
         NSLineBreakMode::ByTruncatingTail, 1});
    // Centres the text vertically. If it is taller than the field, top becomes negative and the
    // text sticks out evenly above and below.
    const double top = (bounds.height - NSStringDrawing::sizeOfLines(lines, width).height) / 2;
    cairo_save(cr);
    // Moves the origin past the inset and the left view, because drawLines aligns its text between
    // 0 and width.
    cairo_translate(cr, leading, 0);
    drawLines(cr, {lines, field.font(), empty ? kPlaceholderColor : field.textColor(),
                   field.textAlignment(), top, width});
    cairo_restore(cr);
}

// A text view's text scrolls with its content, from the top of the content, inside its
// container inset and line padding.
void drawTextView(cairo_t* cr, const UITextView& view) {
    const CGRect bounds = view.bounds();
    const bool empty = view.text().empty();
    const auto lines = view.linesWithinWidth(bounds.size.width, empty ? &view.placeholder() : nullptr);
    // These runs belong to the view's own text, so they are left out below when the placeholder is
    // drawn.
    const auto& styled = view.attributedText();
    cairo_save(cr);
    // Scrolling moves the origin of the bounds, and subtracting it moves the text the other way:
    // with a top inset of 8 and a scroll of 50, the first line starts at -42.
    cairo_translate(cr, UITextView::kLineFragmentPadding - bounds.origin.x,
                    view.textContainerInset().top - bounds.origin.y);
    drawLines(cr, {lines, view.font(), empty ? kPlaceholderColor : view.textColor(),
                   view.textAlignment(), 0, bounds.size.width - 2 * UITextView::kLineFragmentPadding,
                   styled && !empty ? &*styled : nullptr});
    cairo_restore(cr);
}

// Twelve spokes around the middle, fading from the first, as the spinner looks at rest.
void drawActivityIndicator(cairo_t* cr, const UIActivityIndicatorView& indicator, CGSize size) {
    constexpr int kSpokes = 12;
    const double radius = std::min(size.width, size.height) / 2;
    const UIColor color = indicator.spokeColor();
    cairo_save(cr);
    cairo_translate(cr, size.width / 2, size.height / 2);
    cairo_set_line_width(cr, radius * 0.18);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // Spokes stand 30 degrees apart, the first pointing straight up and the rest following
        // clockwise; spoke 3 has the angle 0 and points right.
        const double angle = 2 * M_PI * spoke / kSpokes - M_PI / 2;
        // Falls evenly from 1 at the first spoke to 0.25 at the last, where spoke equals kSpokes -
        // 1.
        const double fade = 1.0 - 0.75 * spoke / (kSpokes - 1);
        cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha() * fade);
        cairo_move_to(cr, std::cos(angle) * radius * 0.45, std::sin(angle) * radius * 0.45);
        cairo_line_to(cr, std::cos(angle) * radius * 0.85, std::sin(angle) * radius * 0.85);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// A switch as the phone draws it: a rounded track, filled in its on tint when on, and a white
// knob at the end its position names.
void drawSwitch(cairo_t* cr, const UISwitch& toggle, CGSize size) {
    const double radius = size.height / 2;
    // The track lies half a point inside the bounds, so that the outline of a switch that is off
    // is not drawn past its edge; the radius is smaller by the same half.
    addRoundedRect(cr, CGRectMake(0.5, 0.5, size.width - 1, size.height - 1), radius - 0.5);
    if (toggle.isOn()) {
        setColor(cr, toggle.onTintColor().value_or(UIColor::fromRGB(76, 217, 100)));
        cairo_fill(cr);
    } else {
        setColor(cr, UIColor::colorWithWhite(0.9, 1));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Leaves 2 points around the knob: a switch of 51 by 31 has a knob of 27, at x 51 - 27 - 2 =
    // 22 when on and at x 2 when off.
    const double knob = size.height - 4;
    const double x = toggle.isOn() ? size.width - knob - 2 : 2;
    addRoundedRect(cr, CGRectMake(x, 2, knob, knob), knob / 2);
    setColor(cr, UIColor::whiteColor());
    // Keeps the path, which the thin grey outline below strokes again.
    cairo_fill_preserve(cr);
    setColor(cr, UIColor::colorWithWhite(0.8, 1));
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
}

// What the view itself shows above its background and below its subviews.
void drawContent(cairo_t* cr, const UIView& view) {
    // Content starts at the view's corner whatever its scroll position; drawTextView reads the
    // real bounds and applies the scroll itself.
    const CGRect bounds = CGRect{{}, view.bounds().size};
    // The first cast that matches decides, so at most one kind of content is drawn; a view of none
    // of these classes adds nothing here.
    if (const auto* button = dynamic_cast<const UIButton*>(&view)) {
        if (const auto background = button->currentBackgroundImage()) {
            drawImage(cr, *background, bounds, UIViewContentMode::ScaleToFill);
        }
    } else if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
        auto image = imageView->isHighlighted() && imageView->highlightedImage()
                         ? imageView->highlightedImage()
                         : imageView->image();
        // A still picture can show a single frame, so the first one replaces both the normal and
        // the highlighted image while the view is animating.
        if (imageView->isAnimating()) {
            image = imageView->animationImages().front();
        }
        if (image) {
            drawImage(cr, *image, bounds, view.contentMode());
        }
    } else if (const auto* label = dynamic_cast<const UILabel*>(&view)) {
        drawLabel(cr, *label);
    } else if (const auto* field = dynamic_cast<const UITextField*>(&view)) {
        drawTextField(cr, *field);
    } else if (const auto* textView = dynamic_cast<const UITextView*>(&view)) {
        drawTextView(cr, *textView);
    } else if (const auto* indicator = dynamic_cast<const UIActivityIndicatorView*>(&view)) {
        drawActivityIndicator(cr, *indicator, bounds.size);
    } else if (const auto* toggle = dynamic_cast<const UISwitch*>(&view)) {
        drawSwitch(cr, *toggle, bounds.size);
    }
}

void drawBorder(cairo_t* cr, const CALayer& layer, CGSize size) {
    if (layer.borderWidth <= 0 || !layer.borderColor) {
        return;
    }
    const double half = layer.borderWidth / 2;
    // The stroke is centred on its path, so the path runs half a border inside for the outer edge
    // to meet the bounds. The radius shrinks by the same half: a border of 4 with a corner radius
    // of 10 is stroked along a radius of 8, and its outer edge comes out at 10.
    addRoundedRect(cr, CGRectMake(half, half, size.width - layer.borderWidth, size.height - layer.borderWidth),
                   layer.cornerRadius - half);
    setColor(cr, *layer.borderColor);
    cairo_set_line_width(cr, layer.borderWidth);
    cairo_stroke(cr);
}

// A gradient's colours spread evenly from its start point to its end point.
void fillGradient(cairo_t* cr, const CAGradientLayer& gradient, CGRect local) {
    const CGSize size = local.size;
    using Pattern = std::unique_ptr<cairo_pattern_t, Releaser<cairo_pattern_t, cairo_pattern_destroy>>;
    // The two points are fractions of the layer's size: (0.5, 0) to (0.5, 1) runs from the top to
    // the bottom along the middle.
    const Pattern pattern(cairo_pattern_create_linear(
        gradient.startPoint.x * size.width, gradient.startPoint.y * size.height,
        gradient.endPoint.x * size.width, gradient.endPoint.y * size.height));
    const std::size_t count = gradient.colors.size();
    for (std::size_t i = 0; i < count; ++i) {
        const UIColor& color = gradient.colors[i];
        // Three colours land at 0, 0.5 and 1. A single colour is put at 0, since count - 1 would
        // be a division by zero.
        cairo_pattern_add_color_stop_rgba(pattern.get(), count == 1 ? 0 : static_cast<double>(i) / (count - 1),
                                          color.red(), color.green(), color.blue(), color.alpha());
    }
    addRoundedRect(cr, local, gradient.cornerRadius);
    cairo_set_source(cr, pattern.get());
    cairo_fill(cr);
}

void fillShape(cairo_t* cr, const CAShapeLayer& shape) {
    // Fewer than three points enclose no area, so there is nothing to fill.
    if (!shape.fillColor || shape.path.size() < 3) {
        return;
    }
    cairo_move_to(cr, shape.path.front().x, shape.path.front().y);
    for (const CGPoint& point : shape.path) {
        cairo_line_to(cr, point.x, point.y);
    }
    cairo_close_path(cr);
    setColor(cr, *shape.fillColor);
    cairo_fill(cr);
}

// A plain, gradient or shape sublayer and its own sublayers, with the context at its parent's
// origin.
void drawLayer(cairo_t* cr, const CALayer& layer) {
    const CGRect local{{}, layer.frame.size};
    cairo_save(cr);
    cairo_translate(cr, layer.frame.origin.x, layer.frame.origin.y);
    if (layer.backgroundColor) {
        addRoundedRect(cr, local, layer.cornerRadius);
        setColor(cr, *layer.backgroundColor);
        cairo_fill(cr);
    }
    if (const auto* gradient = dynamic_cast<const CAGradientLayer*>(&layer); gradient && !gradient->colors.empty()) {
        fillGradient(cr, *gradient, local);
    }
    if (const auto* shape = dynamic_cast<const CAShapeLayer*>(&layer)) {
        fillShape(cr, *shape);
    }
    // Set only after the layer's own fills, the clip applies to the sublayers, and the restore
    // below lifts it again.
    if (layer.masksToBounds) {
        addRoundedRect(cr, local, layer.cornerRadius);
        cairo_clip(cr);
    }
    for (const auto& sublayer : layer.sublayers()) {
        drawLayer(cr, *sublayer);
    }
    cairo_restore(cr);
    drawBorder(cr, layer, local.size);
}

// Declared ahead because drawTree, drawWithShadow and drawChrome call one another.
void drawTree(cairo_t* cr, const UIView& view);

// The smallest rectangle holding both.
CGRect spanning(const CGRect& a, const CGRect& b) {
    // An empty rectangle is not ignored: its position still stretches the result.
    const double left = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    const double top = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    return CGRectMake(left, top, std::max(CGRectGetMaxX(a), CGRectGetMaxX(b)) - left,
                      std::max(CGRectGetMaxY(a), CGRectGetMaxY(b)) - top);
}

// Where a sublayer and its own sublayers may draw, in its parent's coordinates.
CGRect layerExtent(const CALayer& layer) {
    CGRect extent = layer.frame;
    // Sublayers of a masking layer cannot show outside its frame, so they need no look.
    if (!layer.masksToBounds) {
        for (const auto& sublayer : layer.sublayers()) {
            CGRect inner = layerExtent(*sublayer);
            // A sublayer's frame counts from this layer's corner, so it is moved into the
            // coordinates of the parent.
            inner.origin.x += layer.frame.origin.x;
            inner.origin.y += layer.frame.origin.y;
            extent = spanning(extent, inner);
        }
    }
    return extent;
}

// Declared ahead because the two extents recurse through each other: contentExtent asks for the
// painted extent of each subview, which brings in shadows at any depth.
CGRect paintedExtent(const UIView& view);

// Where `view` and what it holds may draw, its own shadow aside, with the origin at the view's
// top-left corner.
CGRect contentExtent(const UIView& view) {
    const CGRect bounds = view.bounds();
    CGRect extent{{}, bounds.size};
    // drawTree clips to the bounds in this case, so nothing the view holds can reach beyond them.
    if (view.clipsToBounds()) {
        return extent;
    }
    for (const auto& sublayer : view.layer().sublayers()) {
        extent = spanning(extent, layerExtent(*sublayer));
    }
    for (const auto& pieces : {ScreenChrome::piecesOf(view), ScreenChrome::piecesOverSubviewsOf(view)}) {
        for (const ScreenChrome::Piece& piece : pieces) {
            extent = spanning(extent, CGRect{piece.frame.origin, piece.view->bounds().size});
        }
    }
    for (const auto& subview : view.subviews()) {
        // The same test as in drawTree, which draws nothing for such a view.
        if (subview->isHidden() || subview->alpha() <= 0) {
            continue;
        }
        CGRect inner = paintedExtent(*subview);
        // Moves the subview's extent the way drawTree moves the context for it, with the scroll
        // position taken off. The two have to agree, or drawWithShadow would clip away part of
        // what is drawn.
        inner.origin.x += subview->frame().origin.x - bounds.origin.x;
        inner.origin.y += subview->frame().origin.y - bounds.origin.y;
        extent = spanning(extent, inner);
    }
    return extent;
}

// The same with the view's shadow, moved by its offset and spread by its radius.
CGRect paintedExtent(const UIView& view) {
    const CGRect content = contentExtent(view);
    const CALayer& layer = view.layer();
    if (layer.shadowOpacity <= 0) {
        return content;
    }
    const double spread = std::max(0.0, layer.shadowRadius);
    // Content of 100 by 50 at the origin, with an offset of (0, 2) and a radius of 3, casts a
    // shadow from (-3, -1) to (103, 55).
    const CGRect shadow = CGRectMake(content.origin.x + layer.shadowOffset.width - spread,
                                     content.origin.y + layer.shadowOffset.height - spread,
                                     content.size.width + 2 * spread, content.size.height + 2 * spread);
    return spanning(content, shadow);
}

// A layer's shadow: what the view draws, in the shadow's colour and opacity, moved by the
// offset and softened over the radius (an average of shifted copies, close to a box blur).
// The copies are made over what the view and its shadow cover only: over the whole screen,
// eighty-one of them for each small shadowed view made a list of countdowns take seconds.
void drawWithShadow(cairo_t* cr, const UIView& view) {
    const CALayer& layer = view.layer();
    const CGRect area = paintedExtent(view);
    cairo_save(cr);
    // The clip has to be in place before the group is pushed, because cairo makes a group's
    // surface only as large as the current clip.
    cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
    cairo_clip(cr);
    cairo_push_group(cr);
    // The view is drawn once into the group; the result serves as the mask for each copy of the
    // shadow and then as the picture laid on top.
    drawTree(cr, view);
    using Pattern = std::unique_ptr<cairo_pattern_t, Releaser<cairo_pattern_t, cairo_pattern_destroy>>;
    const Pattern drawn(cairo_pop_group(cr));
    const UIColor color = layer.shadowColor.value_or(UIColor::blackColor());
    // With a radius there are 2 * 4 + 1 = 9 positions each way and 81 copies, each with 1 / 81 of
    // the opacity. Without one, steps is 0 and a single copy at the full share gives a hard
    // shadow.
    const int steps = layer.shadowRadius > 0 ? 4 : 0;
    const double share = 1.0 / ((2 * steps + 1) * (2 * steps + 1));
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(),
                          color.alpha() * std::clamp(layer.shadowOpacity, 0.0, 1.0) * share);
    for (int dy = -steps; dy <= steps; ++dy) {
        for (int dx = -steps; dx <= steps; ++dx) {
            // A radius of 8 puts the copies 2 apart, from -8 to 8 around the offset. Without a
            // radius there is just the offset.
            const double reach = steps > 0 ? layer.shadowRadius / steps : 0;
            cairo_save(cr);
            cairo_translate(cr, layer.shadowOffset.width + dx * reach, layer.shadowOffset.height + dy * reach);
            // A mask uses only the alpha of what was drawn, so the shadow takes the view's shape
            // but not its colours.
            cairo_mask(cr, drawn.get());
            cairo_restore(cr);
        }
    }
    cairo_restore(cr);
    // The view goes over its shadow last, so the copies show only where it leaves them uncovered
    // or is translucent.
    cairo_set_source(cr, drawn.get());
    cairo_paint(cr);
    cairo_restore(cr);
}

// What the platform draws itself, each piece at its place.
void drawChrome(cairo_t* cr, const std::vector<ScreenChrome::Piece>& pieces) {
    for (const ScreenChrome::Piece& piece : pieces) {
        cairo_save(cr);
        // Only the origin of the frame is used; a piece is a view of its own, and its size comes
        // from its bounds.
        cairo_translate(cr, piece.frame.origin.x, piece.frame.origin.y);
        drawTree(cr, *piece.view);
        cairo_restore(cr);
    }
}

// Draws `view` with the context's origin at the view's top-left corner.
void drawTree(cairo_t* cr, const UIView& view) {
    if (view.isHidden() || view.alpha() <= 0) {
        return;
    }
    const bool translucent = view.alpha() < 1;
    if (translucent) {
        // Alpha is applied to the finished picture of the view and all it holds. Fading each part
        // by itself would let overlapping subviews show through one another.
        cairo_push_group(cr);
    }
    const CGRect bounds = view.bounds();
    const CGRect local{{}, bounds.size};
    const CALayer& layer = view.layer();
    cairo_save(cr);
    if (const auto& background = view.backgroundColor()) {
        addRoundedRect(cr, local, layer.cornerRadius);
        setColor(cr, *background);
        cairo_fill(cr);
    }
    if (view.clipsToBounds()) {
        // Holds for sublayers, content, chrome and subviews until the restore that precedes the
        // border.
        addRoundedRect(cr, local, layer.cornerRadius);
        cairo_clip(cr);
    }
    // Sublayers of the view's own lie over its background, under its content and subviews.
    for (const auto& sublayer : layer.sublayers()) {
        drawLayer(cr, *sublayer);
    }
    drawContent(cr, view);
    drawChrome(cr, ScreenChrome::piecesOf(view));
    for (const auto& subview : view.subviews()) {
        const CGRect frame = subview->frame();
        cairo_save(cr);
        // Subviews are placed in the coordinates of the bounds, whose origin is the scroll
        // position: scrolled by 100, a subview at y 120 is drawn at 20.
        cairo_translate(cr, frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y);
        // A shadow is drawn by the view that holds its owner, so the view drawView starts from is
        // drawn without one.
        if (subview->layer().shadowOpacity > 0) {
            drawWithShadow(cr, *subview);
        } else {
            drawTree(cr, *subview);
        }
        cairo_restore(cr);
    }
    // Drawn after the subviews and therefore over them, yet still under the view's clip.
    drawChrome(cr, ScreenChrome::piecesOverSubviewsOf(view));
    cairo_restore(cr);
    // The border lies inside the bounds, above the content and the subviews.
    drawBorder(cr, layer, bounds.size);
    if (translucent) {
        // The group drawn since the push becomes the source and is painted once with the view's
        // alpha.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, view.alpha());
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its font lists for the life of the process, which the leak checker reports
// at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
// The list of suppressions used would otherwise follow the app's own output in the terminal.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

Bitmap ViewRenderer::drawView(const UIView& view, double scale) {
    const CGSize size = view.bounds().size;
    // Rounds up, so that a partly covered last pixel is kept: a width of 100.5 points gives 101
    // pixels at scale 1 and 201 at scale 2.
    const double width = std::ceil(size.width * scale), height = std::ceil(size.height * scale);
    // The comparisons are negated so that a NaN is turned away too. The limit is tested in double,
    // before the casts to int that could not hold a huge size.
    if (!(scale > 0) || !(width >= 1) || !(height >= 1) ||
        width * height > static_cast<double>(kMaxPixels)) {
        return {};
    }
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                     static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return {};
    }
    {
        // The context lives only in this block and is released before the pixels are read back.
        const Context cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), scale, scale);
        drawTree(cr.get(), view);
        // A window is the whole screen: sheets, alerts and the status bar lie over it.
        if (const auto* window = dynamic_cast<const UIWindow*>(&view); window && !window->isHidden()) {
            drawChrome(cr.get(), ScreenChrome::overlaysOf(*window));
        }
    }
    return bitmapFromSurface(surface.get());
}

std::shared_ptr<UIImage> ViewRenderer::imageOfView(const UIView& view, double scale) {
    Bitmap bitmap = drawView(view, scale);
    // An empty bitmap is how drawView reports a refused size or a surface that could not be made.
    if (bitmap.empty()) {
        return nullptr;
    }
    // The scale goes along with the pixels, which were drawn at that many to the point.
    return std::make_shared<UIImage>(std::move(bitmap), scale);
}

bool ViewRenderer::drawViewToPNG(const UIView& view, const std::filesystem::path& path,
                                 double scale) {
    const Bitmap bitmap = drawView(view, scale);
    if (bitmap.empty()) {
        return false;
    }
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(bitmap);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A file that did not open and a write that failed both leave the stream in a failed state, so
    // one test covers them; an encoding without bytes counts as failure too.
    return !png.empty() && static_cast<bool>(file);
}

}  // namespace quelto
