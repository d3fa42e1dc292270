/*
 * Measures card texts either under a line limit or, for rich labels, as the label itself lays them
 * out, adding padding only where a row is asked for.
 */
#include "feed/QVCardText.h"

#include "core/QVUtils.h"
#include "ui/NSStringDrawing.h"

namespace quelto {

CGSize QVCardText::textSize(const std::string& text, const UIFont& font, double width, double lines,
                            TextLayoutMemo& kept) {
    // The line limit becomes a height: 3 lines of a font 20 points high allow 60.
    return QVUtils::computeTextSize(text, font, CGSizeMake(width, lines * font.lineHeight()), kept);
}

CGSize QVCardText::rowSize(const std::string& text, const UIFont& font, double width, double lines,
                           TextLayoutMemo& kept) {
    // Without this an empty text would still take 12 points of padding.
    if (text.empty()) {
        return CGSize{};
    }
    const CGSize size = textSize(text, font, width, lines, kept);
    return CGSizeMake(size.width, size.height + kRowPadding);
}

CGSize QVCardText::fittedRowSize(const std::string& text, const UIFont& font, double width,
                                 TextLayoutMemo& kept) {
    if (text.empty()) {
        return CGSize{};
    }
    // As UILabel::sizeThatFits lays out a label of any number of lines.
    const NSStringDrawing::Layout layout{
        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
        NSLineBreakMode::ByWordWrapping, 0};
    // The height is left open, so only the width makes the text wrap.
    const CGSize size = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(width, CGFLOAT_MAX),
                                                              font, layout, kept)
                            .size;
    return CGSizeMake(size.width, size.height + kRowPadding);
}

double QVCardText::lineWidth(const std::string& text, const UIFont& font) {
    // Takes no memo, so the result is not kept with the post.
    return QVUtils::computeTextSize(text, font, CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX)).width;
}

}  // namespace quelto
