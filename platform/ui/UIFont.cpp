#include "ui/UIFont.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>

namespace quelto {

// Advance widths in font units of Noto Sans CJK SC, Regular and Bold (release 2.004), read once
// from the font files: the printable ASCII characters, from U+0020 to U+007E.
const std::array<short, UIFont::kPrintableCount> UIFont::kRegularPrintableUnits{
    224, 323, 474, 555, 555, 921, 680, 278, 338, 338, 467, 555, 278, 347, 278, 392,
    555, 555, 555, 555, 555, 555, 555, 555, 555, 555, 278, 278, 555, 555, 555, 474,
    946, 608, 657, 638, 688, 589, 552, 689, 728, 293, 535, 646, 543, 812, 723, 742,
    633, 742, 635, 596, 599, 721, 575, 878, 573, 531, 603, 338, 392, 338, 555, 559,
    606, 563, 618, 510, 620, 554, 325, 564, 607, 275, 275, 552, 284, 926, 610, 606,
    620, 620, 388, 468, 377, 607, 521, 802, 498, 521, 475, 338, 270, 338, 555};

const std::array<short, UIFont::kPrintableCount> UIFont::kBoldPrintableUnits{
    227, 370, 574, 590, 590, 963, 740, 325, 378, 378, 507, 590, 325, 370, 325, 387,
    590, 590, 590, 590, 590, 590, 590, 590, 590, 590, 325, 325, 590, 590, 590, 514,
    1007, 641, 681, 656, 714, 615, 585, 717, 757, 330, 568, 686, 578, 853, 749, 770,
    667, 770, 682, 624, 625, 748, 619, 915, 627, 580, 613, 378, 387, 378, 590, 567,
    626, 591, 644, 527, 644, 581, 372, 597, 640, 304, 306, 604, 315, 964, 641, 626,
    644, 644, 436, 495, 421, 637, 576, 863, 562, 574, 511, 378, 296, 378, 590};

namespace {

// The same font's vertical metrics, and the average advance of its Latin-1 letters, used for
// other narrow text.
constexpr double kAscender = 1160;
constexpr double kDescender = -288;
constexpr double kRegularOtherNarrow = 586;
constexpr double kBoldOtherNarrow = 616;

bool hasNoAdvance(char32_t character) {
    const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(character)));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_NON_SPACING_MARK ||
           category == U_ENCLOSING_MARK || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR ||
           u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_VARIATION_SELECTOR);
}

// Wide and ambiguous characters (Chinese, full-width punctuation, emoji) take one em in a
// Chinese font.
bool isWide(char32_t character) {
    const auto width = static_cast<UEastAsianWidth>(
        u_getIntPropertyValue(static_cast<UChar32>(character), UCHAR_EAST_ASIAN_WIDTH));
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH || width == U_EA_AMBIGUOUS;
}

bool hasProperty(char32_t character, UProperty property) {
    return u_hasBinaryProperty(static_cast<UChar32>(character), property);
}

// A character that turns the emoji before it into a picture, or joins or tones it.
bool extendsEmoji(char32_t character) {
    return character == 0xFE0F || character == 0x20E3 || character == 0x200D ||
           hasProperty(character, UCHAR_EMOJI_MODIFIER);
}

bool isEmojiCluster(std::u16string_view cluster) {
    std::size_t at = 0;
    char32_t first = 0;
    U16_NEXT(cluster.data(), at, cluster.size(), first);
    if (hasProperty(first, UCHAR_EMOJI_PRESENTATION)) {
        return true;
    }
    if (!hasProperty(first, UCHAR_EMOJI)) {
        return false;
    }
    while (at < cluster.size()) {
        char32_t character = 0;
        U16_NEXT(cluster.data(), at, cluster.size(), character);
        if (extendsEmoji(character)) {
            return true;
        }
    }
    return false;
}

}  // namespace

double UIFont::ascender() const { return kAscender / kUnitsPerEm * pointSize_; }

double UIFont::descender() const { return kDescender / kUnitsPerEm * pointSize_; }

double UIFont::lineHeight() const { return ascender() - descender(); }

// Characters other than printable ASCII and the common wide ones.
double UIFont::otherAdvance(char32_t character) const {
    if (hasNoAdvance(character)) {
        return 0;
    }
    const double units = isWide(character) ? kUnitsPerEm : bold_ ? kBoldOtherNarrow : kRegularOtherNarrow;
    return units / kUnitsPerEm * pointSize_;
}

double UIFont::advance(std::u16string_view cluster) const {
    if (cluster.empty()) {
        return 0;
    }
    if (isEmojiCluster(cluster)) {
        return pointSize_;  // one em
    }
    double total = 0;
    for (std::size_t at = 0; at < cluster.size();) {
        char32_t character = 0;
        U16_NEXT(cluster.data(), at, cluster.size(), character);
        total += advance(character);
    }
    return total;
}

}  // namespace quelto
