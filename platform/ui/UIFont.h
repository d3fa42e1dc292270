#pragma once
// A font: the system font or its bold weight at a size in points. A value: copy it, compare it.
//
// Metrics are one deterministic model, the same on every machine and thread: advance widths
// per character and the line height come from a table taken from a real font with Chinese
// coverage (see UIFont.cpp), scaled by the point size. Text takes the advances of its grapheme
// clusters (what a reader sees as one character).

#include <array>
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
    // The advance width of one character (a Unicode code point). Printable ASCII and the
    // common wide characters, most of any text, are answered inline: labels measure short
    // texts of them character by character for every row they show.
    double advance(char32_t character) const {
        if (character >= kFirstPrintable && character < kFirstPrintable + kPrintableCount) {
            const auto& units = bold_ ? kBoldPrintableUnits : kRegularPrintableUnits;
            return units[character - kFirstPrintable] / kUnitsPerEm * pointSize_;
        }
        if (isCommonWide(character)) {
            return pointSize_;  // one em
        }
        return otherAdvance(character);
    }
    // The advance width of one grapheme cluster: an emoji sequence (joined family, flag, skin
    // tone, keycap, emoji-style selector) is one glyph of one em; any other cluster takes the
    // sum of its characters, so a combining mark adds nothing.
    double advance(std::u16string_view cluster) const;

    friend bool operator==(const UIFont&, const UIFont&) = default;

    // The common ideographs, the CJK punctuation before its tone marks and the full-width
    // forms: each takes one em, as ICU would say, and they are most of a Chinese text.
    static bool isCommonWide(char32_t character) {
        return (character >= 0x4E00 && character <= 0x9FFF) ||
               (character >= 0x3000 && character <= 0x3029) ||
               (character >= 0xFF01 && character <= 0xFF5E);
    }

private:
    UIFont(double pointSize, bool bold) : pointSize_(pointSize), bold_(bold) {}

    // Advance widths in font units (1000 per em) of the printable ASCII characters, from
    // U+0020 to U+007E (UIFont.cpp).
    static constexpr double kUnitsPerEm = 1000;
    static constexpr char32_t kFirstPrintable = 0x20;
    static constexpr std::size_t kPrintableCount = 95;
    static const std::array<short, kPrintableCount> kRegularPrintableUnits;
    static const std::array<short, kPrintableCount> kBoldPrintableUnits;

    double otherAdvance(char32_t character) const;

    double pointSize_ = 17;
    bool bold_ = false;
};

}  // namespace quelto
