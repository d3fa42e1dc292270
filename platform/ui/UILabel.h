#pragma once
// A label: plain or styled text in a font and colour, aligned, on a number of lines. Its lines
// are laid out by the text model, so tests read what a label would show.

#include <optional>
#include <string>
#include <vector>

#include "ui/NSAttributedString.h"
#include "ui/NSStringDrawing.h"
#include "ui/TextAppearance.h"
#include "ui/TextAttributes.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIView.h"

namespace quelto {

class UILabel : public UIView, public TextAppearance {
public:
    // As on the phone, a label takes no touches until asked to (a tappable label sets it).
    explicit UILabel(CGRect frame = CGRectZero) : UIView(frame), TextAppearance(17) {
        setUserInteractionEnabled(false);
    }

    // Setting the text drops the styled text, and the reverse.
    const std::string& text() const { return text_; }
    virtual void setText(std::string text);
    const std::optional<NSAttributedString>& attributedText() const { return attributedText_; }
    virtual void setAttributedText(std::optional<NSAttributedString> text);

    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines) { numberOfLines_ = lines; }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }

    // The lines shown within the label's width and height.
    std::vector<TextLine> visibleLines() const;
    // Where the first of `lines` starts: a label centres its lines vertically.
    double topOfLines(const std::vector<TextLine>& lines) const;
    // The UTF-16 index of the character shown under `point` (in the label's coordinates).
    std::optional<std::size_t> characterIndexAtPoint(CGPoint point) const;
    CGSize sizeThatFits(CGSize size) const override;

private:
    std::vector<TextLine> linesWithin(CGSize size) const;

    std::string text_;
    std::optional<NSAttributedString> attributedText_;
    int numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::ByTruncatingTail;
};

}  // namespace quelto
