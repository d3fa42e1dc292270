#pragma once
// Measures text the way the platform lays it out: lines broken at the Unicode line-break
// opportunities (ICU's rules, for Chinese and Latin alike), a word wider than the box broken
// between characters, whitespace at the end of a line not counted, hard line breaks kept.
// Widths and heights come from the UIFont model, so results are the same on every machine.
// Styled text adds attachments (a picture's bounds take the place of its character and may
// raise or deepen its line) and paragraph line spacing (between a paragraph's lines).
// Safe on any thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NSRange.h"
#include "ui/CGGeometry.h"
#include "ui/NSAttributedString.h"
#include "ui/TextAttributes.h"
#include "ui/UIFont.h"

namespace quelto {

class TextLayoutMemo;

enum NSStringDrawingOptions : unsigned {
    NSStringDrawingUsesLineFragmentOrigin = 1u << 0,  // lay out several lines within the width
    NSStringDrawingTruncatesLastVisibleLine = 1u << 5,  // keep only the lines that fit the height
};

struct TextLine {
    std::string text;
    double width = 0;    // without trailing whitespace
    double height = 0;   // the tallest font or picture of the line
    NSRange range;       // where the line lies in the text, in UTF-16 units
    double ascent = 0;   // from the line's top to its baseline
    double spacing = 0;  // the paragraph's line spacing below the line; 0 on the last line
};

class NSStringDrawing {
public:
    struct Layout {
        unsigned options = NSStringDrawingUsesLineFragmentOrigin;
        NSLineBreakMode lineBreakMode = NSLineBreakMode::ByWordWrapping;
        int numberOfLines = 0;  // 0: no limit
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    // The lines of `text` within `size` (CGFLOAT_MAX for no limit). Plain text is looked for
    // in the shared memo of recent layouts, or in `kept` instead when given (TextLayoutMemo.h).
    static std::vector<TextLine> lines(const std::string& text, const UIFont& font, CGSize size, Layout layout);
    // The same lines as `kept` holds them, not copied.
    static std::shared_ptr<const std::vector<TextLine>> rememberedLines(const std::string& text,
                                                                        const UIFont& font,
                                                                        CGSize size, Layout layout,
                                                                        TextLayoutMemo& kept);
    static std::vector<TextLine> lines(const NSAttributedString& text, const UIFont& defaultFont, CGSize size,
                                       Layout layout);
    // Keeps of `lines`, broken within a width without other limits, those that `size` and
    // `layout` keep: measuring once, a caller learns both the whole size and the size cut short.
    static void keepLinesWithin(std::vector<TextLine>& lines, CGSize size, Layout layout);
    // How many lines keepLinesWithin keeps.
    static std::size_t linesKeptWithin(const std::vector<TextLine>& lines, CGSize size,
                                       Layout layout);

    // The size the lines take, at the origin; an empty text takes (0, 0).
    static CGRect boundingRectWithSize(const std::string& text, CGSize size, const UIFont& font, Layout layout);
    static CGRect boundingRectWithSize(const std::string& text, CGSize size, const UIFont& font,
                                       Layout layout, TextLayoutMemo& kept);
    static CGRect boundingRectWithSize(const NSAttributedString& text, CGSize size, const UIFont& defaultFont,
                                       Layout layout);
    static CGSize sizeOfLines(const std::vector<TextLine>& lines, double maxWidth);
    // The size of the first `count` lines, as sizeOfLines gives it once the others are dropped.
    static CGSize sizeOfFirstLines(const std::vector<TextLine>& lines, std::size_t count,
                                   double maxWidth);

    // The width of `text` on one line.
    static double widthOfText(const std::string& text, const UIFont& font);

    // Where a line starts within a box `width` wide (a line too wide for it starts at 0).
    static double lineOriginX(const TextLine& line, double width, NSTextAlignment alignment);
    // The UTF-16 index of the character under `point`, for `lines` laid out from `text` at the
    // top-left of a box `width` wide; none beside or between the characters.
    static std::optional<std::size_t> characterIndexAtPoint(const NSAttributedString& text, const UIFont& defaultFont,
                                                            const std::vector<TextLine>& lines, double width,
                                                            NSTextAlignment alignment, CGPoint point);
};

}  // namespace quelto
