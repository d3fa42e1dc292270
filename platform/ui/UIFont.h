#pragma once
// A font: the system font or its bold weight at a size in points. A value: copy it, compare it.
//
// Metrics are one deterministic model, the same on every machine and thread: advance widths
// per character and the line height come from a table taken from a real font with Chinese
// coverage (see UIFont.cpp), scaled by the point size. Text takes the advances of its grapheme
// clusters (what a reader sees as one character).

#include <string_view>

namespace quelto {

class UIFont {
public:
    // The platform's default label font: the system font of 17 points.
    UIFont() = default;

    static UIFont systemFontOfSize(double pointSize) { return UIFont(pointSize, false); }
    static UIFont boldSystemFontOfSize(double pointSize) { return UIFont(pointSize, true); }

    double pointSize() const { return pointSize_; }
    bool isBold() const { return bold_; }
    UIFont fontWithSize(double pointSize) const { return UIFont(pointSize, bold_); }

    double ascender() const;
    double descender() const;  // negative, below the baseline
    double lineHeight() const;
    // The advance width of one character (a Unicode code point).
    double advance(char32_t character) const;
    // The advance width of one grapheme cluster: an emoji sequence (joined family, flag, skin
    // tone, keycap, emoji-style selector) is one glyph of one em; any other cluster takes the
    // sum of its characters, so a combining mark adds nothing.
    double advance(std::u16string_view cluster) const;

    friend bool operator==(const UIFont&, const UIFont&) = default;

private:
    UIFont(double pointSize, bool bold) : pointSize_(pointSize), bold_(bold) {}

    double pointSize_ = 17;
    bool bold_ = false;
};

}  // namespace quelto
