/*
 * Keeps a label's text in plain and styled form and has NSStringDrawing turn it into lines.
 * Visible lines, hit testing and measuring all go through linesWithin, which takes the styled text
 * when there is one. They differ in the size they pass: the frame's for what is visible, an
 * unbounded height for measuring.
 */
#include "ui/UILabel.h"

namespace quelto {

void UILabel::setText(std::string text) {
    text_ = std::move(text);
    attributedText_.reset();
}

void UILabel::setAttributedText(std::optional<NSAttributedString> text) {
    // Copied into the plain text's own buffer, which a label set again and again can keep.
    if (text) {
        text_ = text->string();
    } else {
        text_.clear();
    }
    attributedText_ = std::move(text);
}

std::vector<TextLine> UILabel::linesWithin(CGSize size) const {
    // A label wraps words even when it truncates its last line.
    const bool wraps = numberOfLines_ != 1;
    const NSStringDrawing::Layout layout{
        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
        wraps && lineBreakMode_ != NSLineBreakMode::ByCharWrapping ? NSLineBreakMode::ByWordWrapping : lineBreakMode_,
        numberOfLines_};
    if (attributedText_) {
        return NSStringDrawing::lines(*attributedText_, font(), size, layout);
    }
    return NSStringDrawing::lines(text_, font(), size, layout);
}

std::vector<TextLine> UILabel::visibleLines() const { return linesWithin(frame().size); }

double UILabel::topOfLines(const std::vector<TextLine>& lines) const {
    const CGSize bounds = this->bounds().size;
    return (bounds.height - NSStringDrawing::sizeOfLines(lines, bounds.width).height) / 2;
}

std::optional<std::size_t> UILabel::characterIndexAtPoint(CGPoint point) const {
    const std::vector<TextLine> lines = visibleLines();
    // From here the point is measured from the top of the first line, not from the label's edge.
    point.y -= topOfLines(lines);
    return NSStringDrawing::characterIndexAtPoint(attributedText_ ? *attributedText_ : NSAttributedString(text_), font(),
                                                  lines, bounds().size.width, textAlignment(), point);
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    return NSStringDrawing::sizeOfLines(linesWithin(CGSizeMake(size.width, CGFLOAT_MAX)), size.width);
}

}  // namespace quelto
