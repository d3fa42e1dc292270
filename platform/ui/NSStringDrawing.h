#pragma once
// Measures text the way the platform lays it out: lines broken at the Unicode line-break
// opportunities (ICU's rules, for Chinese and Latin alike), a word wider than the box broken
// between characters, whitespace at the end of a line not counted, hard line breaks kept.
// Widths and heights come from the UIFont model, so results are the same on every machine.
// Safe on any thread.

#include <string>
#include <vector>

#include "ui/CGGeometry.h"
#include "ui/NSAttributedString.h"
#include "ui/TextAttributes.h"
#include "ui/UIFont.h"

namespace quelto {

enum NSStringDrawingOptions : unsigned {
    NSStringDrawingUsesLineFragmentOrigin = 1u << 0,  // lay out several lines within the width
    NSStringDrawingTruncatesLastVisibleLine = 1u << 5,  // keep only the lines that fit the height
};

struct TextLine {
    std::string text;
    double width = 0;   // without trailing whitespace
    double height = 0;  // the tallest font of the line
};

class NSStringDrawing {
public:
    struct Layout {
        unsigned options = NSStringDrawingUsesLineFragmentOrigin;
        NSLineBreakMode lineBreakMode = NSLineBreakMode::ByWordWrapping;
        int numberOfLines = 0;  // 0: no limit
    };

    // The lines of `text` within `size` (CGFLOAT_MAX for no limit).
    static std::vector<TextLine> lines(const std::string& text, const UIFont& font, CGSize size, Layout layout);
    static std::vector<TextLine> lines(const NSAttributedString& text, const UIFont& defaultFont, CGSize size,
                                       Layout layout);

    // The size the lines take, at the origin; an empty text takes (0, 0).
    static CGRect boundingRectWithSize(const std::string& text, CGSize size, const UIFont& font, Layout layout);
    static CGRect boundingRectWithSize(const NSAttributedString& text, CGSize size, const UIFont& defaultFont,
                                       Layout layout);
    static CGSize sizeOfLines(const std::vector<TextLine>& lines, double maxWidth);

    // The width of `text` on one line.
    static double widthOfText(const std::string& text, const UIFont& font);
};

}  // namespace quelto
