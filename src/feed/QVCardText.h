#pragma once
// Text sizes of the vote and activity cards, from the text model alone, so a card's height is
// known before any card exists. Each measures through `kept`, the layouts its post keeps
// (QVPublishAtom::textLayouts), so a cell finds what its row height measured. Safe on any
// thread.

#include <string>

#include "ui/CGGeometry.h"
#include "ui/UIFont.h"

namespace quelto {

class TextLayoutMemo;

class QVCardText {
public:
    // Room for as many lines as a text can have.
    static constexpr double kUnlimitedLines = 10000;
    // Room above and below a row's text.
    static constexpr double kRowPadding = 12;

    // `text` within `width` and `lines` lines of `font` (QVUtils::computeTextSize).
    static CGSize textSize(const std::string& text, const UIFont& font, double width, double lines,
                           TextLayoutMemo& kept);
    // A text row: `text` measured within `width` and `lines` lines of `font`
    // (QVUtils::computeTextSize), with the padding added to its height; no size for an empty text.
    static CGSize rowSize(const std::string& text, const UIFont& font, double width, double lines,
                          TextLayoutMemo& kept);
    // A rich label's row: `text` laid out as the label fits it within `width`, every line
    // kept, with the padding added to its height; no size for an empty text.
    static CGSize fittedRowSize(const std::string& text, const UIFont& font, double width,
                                TextLayoutMemo& kept);
    // The width of `text` on one line, raised to a whole point.
    static double lineWidth(const std::string& text, const UIFont& font);
};

}  // namespace quelto
