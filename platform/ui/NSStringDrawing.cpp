#include "ui/NSStringDrawing.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

#include "foundation/UTF16.h"
#include "ui/NSTextAttachment.h"
#include "ui/TextLayoutMemo.h"

namespace quelto {

namespace {

using Breaks = std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>;

// ICU break iterators are costly to open, and text is measured often: each thread keeps one of
// each kind and points it at the text in hand. Null when ICU fails.
UBreakIterator* breakIterator(UBreakIteratorType type, const char16_t* text, std::size_t length) {
    thread_local Breaks line(nullptr, ubrk_close);
    thread_local Breaks character(nullptr, ubrk_close);
    Breaks& held = type == UBRK_LINE ? line : character;
    UErrorCode status = U_ZERO_ERROR;
    if (!held) {
        held.reset(ubrk_open(type, "zh", nullptr, 0, &status));
        if (U_FAILURE(status)) {
            held.reset();
            return nullptr;
        }
    }
    ubrk_setText(held.get(), reinterpret_cast<const UChar*>(text), static_cast<int32_t>(length), &status);
    return U_SUCCESS(status) ? held.get() : nullptr;
}

// How far a picture reaches above and below the baseline.
struct Extent {
    std::size_t index = 0;
    double ascent = 0;
    double descent = 0;
};

// Text with the font of each UTF-16 unit, and the advance of each grapheme cluster at its
// first unit (the other units of a cluster advance 0); for styled text, the attachments' extents
// in text order and the source, which gives each paragraph's line spacing.
struct StyledText {
    std::u16string units;
    std::vector<UIFont> fonts;
    std::vector<double> advances;
    std::vector<Extent> attachments;
    const NSAttributedString* source = nullptr;
    bool advancesNonNegative = true;  // false only for a font of negative size
};

// Below U+0300 every character is a cluster of its own (but CR LF, which advances 0 anyway), and
// so is a picture's U+FFFC among them: nothing there extends a cluster.
bool clustersAreCharacters(const std::u16string& units) {
    return std::all_of(units.begin(), units.end(),
                       [](char16_t unit) { return unit < 0x300 || unit == NSAttachmentCharacter; });
}

void measureClusters(StyledText& text) {
    const std::u16string& units = text.units;
    text.advances.assign(units.size(), 0);
    UBreakIterator* clusters =
        clustersAreCharacters(units) ? nullptr : breakIterator(UBRK_CHARACTER, units.data(), units.size());
    std::size_t begin = 0;
    while (begin < units.size()) {
        std::size_t end = begin + 1;
        if (clusters) {
            const int32_t next = ubrk_following(clusters, static_cast<int32_t>(begin));
            end = next == UBRK_DONE ? units.size() : static_cast<std::size_t>(next);
        }
        text.advances[begin] = end == begin + 1 ? text.fonts[begin].advance(static_cast<char32_t>(units[begin]))
                                                : text.fonts[begin].advance(std::u16string_view(units).substr(begin, end - begin));
        text.advancesNonNegative = text.advancesNonNegative && text.advances[begin] >= 0;
        begin = end;
    }
}

StyledText styled(std::u16string units, std::vector<UIFont> fonts) {
    StyledText result{std::move(units), std::move(fonts), {}, {}, nullptr, true};
    measureClusters(result);
    return result;
}

StyledText styled(const NSAttributedString& text, const UIFont& defaultFont) {
    std::u16string units = UTF16::fromUTF8(text.string());
    std::vector<UIFont> fonts;
    fonts.reserve(units.size());
    std::vector<std::pair<std::size_t, CGRect>> pictures;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const TextAttributes attributes = text.attributesAtIndex(i);
        fonts.push_back(attributes.font.value_or(defaultFont));
        if (attributes.attachment && units[i] == NSAttachmentCharacter) {
            pictures.emplace_back(i, attributes.attachment->effectiveBounds());
        }
    }
    StyledText result = styled(std::move(units), std::move(fonts));
    for (const auto& [index, bounds] : pictures) {
        result.advances[index] = std::max(0.0, bounds.size.width);
        result.attachments.push_back({index, bounds.origin.y + bounds.size.height, -bounds.origin.y});
    }
    result.source = &text;
    return result;
}

double lineSpacingAt(const StyledText& text, std::size_t index) {
    if (!text.source) {
        return 0;
    }
    const auto style = text.source->attributesAtIndex(index).paragraphStyle;
    return style ? std::max(0.0, style->lineSpacing) : 0;
}

bool isHardBreak(char16_t unit) { return unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029; }

class LineBreaker {
public:
    LineBreaker(const StyledText& text, double maxWidth, NSLineBreakMode mode)
        : text_(text), maxWidth_(maxWidth), mode_(mode) {}

    std::vector<TextLine> run() {
        std::size_t begin = 0;
        while (true) {
            std::size_t end = begin;
            while (end < text_.units.size() && !isHardBreak(text_.units[end])) {
                ++end;
            }
            paragraph(begin, end);
            if (end >= text_.units.size()) {
                break;
            }
            const bool crlf = text_.units[end] == u'\r' && end + 1 < text_.units.size() && text_.units[end + 1] == u'\n';
            begin = end + (crlf ? 2 : 1);
        }
        return std::move(lines_);
    }

private:
    double width(std::size_t begin, std::size_t end) const {
        double total = 0;
        for (std::size_t i = begin; i < end; ++i) {
            total += text_.advances[i];
        }
        return total;
    }

    std::size_t trimmed(std::size_t begin, std::size_t end) const {
        while (end > begin && u_isUWhiteSpace(text_.units[end - 1])) {
            --end;
        }
        return end;
    }

    double visibleWidth(std::size_t begin, std::size_t end) const { return width(begin, trimmed(begin, end)); }

    std::vector<std::size_t> boundaries(std::size_t begin, std::size_t end, UBreakIteratorType type) const {
        UBreakIterator* breaks = breakIterator(type, text_.units.data() + begin, end - begin);
        if (!breaks) {
            return {begin, end};
        }
        std::vector<std::size_t> result;
        for (int32_t at = ubrk_first(breaks); at != UBRK_DONE; at = ubrk_next(breaks)) {
            result.push_back(begin + static_cast<std::size_t>(at));
        }
        return result;
    }

    void emit(std::size_t begin, std::size_t end) {
        // An empty line takes the height of the font where it stands.
        const UIFont& first = text_.fonts[std::min(begin, text_.fonts.size() - 1)];
        double ascent = first.ascender(), descent = -first.descender();
        for (std::size_t i = begin; i < end; ++i) {
            ascent = std::max(ascent, text_.fonts[i].ascender());
            descent = std::max(descent, -text_.fonts[i].descender());
        }
        const auto pictures = std::lower_bound(text_.attachments.begin(), text_.attachments.end(), begin,
                                               [](const Extent& extent, std::size_t at) { return extent.index < at; });
        for (auto picture = pictures; picture != text_.attachments.end() && picture->index < end; ++picture) {
            ascent = std::max(ascent, picture->ascent);
            descent = std::max(descent, picture->descent);
        }
        lines_.push_back(TextLine{UTF16::toUTF8(std::u16string_view(text_.units).substr(begin, end - begin)),
                                  visibleWidth(begin, end), ascent + descent, NSMakeRange(begin, end - begin), ascent,
                                  spacing_});
    }

    void paragraph(std::size_t begin, std::size_t end) {
        spacing_ = lineSpacingAt(text_, begin);
        const bool wraps = mode_ == NSLineBreakMode::ByWordWrapping || mode_ == NSLineBreakMode::ByCharWrapping;
        // A paragraph as wide as the box or narrower is one line wherever it may break (with no
        // negative advance, no part of it is wider), and needs no break iterator.
        if (!wraps || begin == end ||
            (text_.advancesNonNegative && visibleWidth(begin, end) <= maxWidth_)) {
            emit(begin, end);
            return;
        }
        const auto type = mode_ == NSLineBreakMode::ByCharWrapping ? UBRK_CHARACTER : UBRK_LINE;
        const std::vector<std::size_t> breaks = boundaries(begin, end, type);
        lineBegin_ = lineEnd_ = begin;
        for (std::size_t i = 1; i < breaks.size(); ++i) {
            place(breaks[i - 1], breaks[i]);
        }
        emit(lineBegin_, lineEnd_);
    }

    // Puts the piece [begin, end) on the current line, or starts a new line for it.
    void place(std::size_t begin, std::size_t end) {
        if (lineEnd_ > lineBegin_ && visibleWidth(lineBegin_, end) > maxWidth_) {
            emit(lineBegin_, lineEnd_);
            lineBegin_ = lineEnd_ = begin;
        }
        if (lineEnd_ == lineBegin_ && visibleWidth(begin, end) > maxWidth_ && mode_ != NSLineBreakMode::ByCharWrapping) {
            const std::vector<std::size_t> characters = boundaries(begin, end, UBRK_CHARACTER);
            for (std::size_t i = 1; i < characters.size(); ++i) {
                placeCharacter(characters[i - 1], characters[i]);
            }
            return;
        }
        lineEnd_ = end;
    }

    void placeCharacter(std::size_t begin, std::size_t end) {
        if (lineEnd_ > lineBegin_ && visibleWidth(lineBegin_, end) > maxWidth_) {
            emit(lineBegin_, lineEnd_);
            lineBegin_ = begin;
        }
        lineEnd_ = end;
    }

    const StyledText& text_;
    const double maxWidth_;
    const NSLineBreakMode mode_;
    std::vector<TextLine> lines_;
    std::size_t lineBegin_ = 0;
    std::size_t lineEnd_ = 0;
    double spacing_ = 0;
};

std::vector<TextLine> layOut(const StyledText& text, CGSize size, NSStringDrawing::Layout layout) {
    if (text.units.empty()) {
        return {};
    }
    const bool multiLine = (layout.options & NSStringDrawingUsesLineFragmentOrigin) != 0;
    const double maxWidth = size.width > 0 ? size.width : CGFLOAT_MAX;
    std::vector<TextLine> lines = LineBreaker(text, multiLine ? maxWidth : CGFLOAT_MAX, layout.lineBreakMode).run();
    NSStringDrawing::keepLinesWithin(lines, size, layout);
    return lines;
}

// Feeds measure the same texts at the same widths over and over (a row's height, then its
// cell), so plain text keeps its recent layouts.
constexpr std::size_t kRememberedLayouts = 1024;

TextLayoutMemo& sharedLayouts() {
    static TextLayoutMemo layouts(kRememberedLayouts);
    return layouts;
}

std::vector<TextLine> layOutPlain(const std::string& text, const UIFont& font, CGSize size,
                                  NSStringDrawing::Layout layout) {
    std::u16string units = UTF16::fromUTF8(text);
    std::vector<UIFont> fonts(units.size(), font);
    return layOut(styled(std::move(units), std::move(fonts)), size, layout);
}

// Characters each of which is a grapheme cluster of its own whatever stands beside it (none
// extends a cluster or joins one), one UTF-16 unit each: Latin up to the combining marks, CJK
// punctuation before its tone marks, the common ideographs and the full-width forms.
bool standsAlone(UChar32 character) {
    return (character >= 0 && character < 0x300) ||
           (character > 0 && UIFont::isCommonWide(static_cast<char32_t>(character)));
}

// u_isUWhiteSpace, answered without ICU for ASCII and the ideographs, which are most of a text.
bool isWhiteSpace(UChar32 character) {
    if (character < 0x80) {
        return character == ' ' || (character >= 0x09 && character <= 0x0D);
    }
    if (character >= 0x4E00 && character <= 0x9FFF) {
        return false;
    }
    return u_isUWhiteSpace(character);
}

// A character that stands alone and is not white space, read without ICU: printable ASCII but
// the space, or a common ideograph (three bytes, U+4E00 to U+9FFF), most of any label. None
// (no bytes) for any other character, which is read in full.
struct VisibleCharacter {
    char32_t character = 0;
    int32_t bytes = 0;
};

VisibleCharacter visibleCharacterAt(const std::string& text, int32_t at) {
    const auto lead = static_cast<unsigned char>(text[static_cast<std::size_t>(at)]);
    if (lead > ' ' && lead < 0x7F) {
        return {lead, 1};
    }
    if (lead < 0xE4 || lead > 0xE9 || text.size() - static_cast<std::size_t>(at) < 3) {
        return {};
    }
    const auto second = static_cast<unsigned char>(text[static_cast<std::size_t>(at) + 1]);
    const auto third = static_cast<unsigned char>(text[static_cast<std::size_t>(at) + 2]);
    if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) {
        return {};
    }
    const char32_t character = (lead & 0x0Fu) << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu);
    return character >= 0x4E00 ? VisibleCharacter{character, 3} : VisibleCharacter{};
}

// Labels measure short texts of plain characters on one line again and again (times, names,
// titles): such a text that fits its box is one line whatever the layout, and adding up its
// advances costs less than looking its layout up. The same sums in the same order as
// LineBreaker's, so the size is the one the lines give. None when the text needs the lines.
constexpr std::size_t kLongestSingleLine = 256;

std::optional<CGSize> singleLineSize(const std::string& text, const UIFont& font, CGSize size,
                                     NSStringDrawing::Layout layout) {
    if (text.empty() || text.size() > kLongestSingleLine) {
        return std::nullopt;
    }
    const bool multiLine = (layout.options & NSStringDrawingUsesLineFragmentOrigin) != 0;
    const bool wraps = layout.lineBreakMode == NSLineBreakMode::ByWordWrapping ||
                       layout.lineBreakMode == NSLineBreakMode::ByCharWrapping;
    const double maxWidth = multiLine && size.width > 0 ? size.width : CGFLOAT_MAX;
    double total = 0;
    double visible = 0;
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        if (const VisibleCharacter shown = visibleCharacterAt(text, at); shown.bytes > 0) {
            total += font.advance(shown.character);
            visible = total;
            at += shown.bytes;
        } else {
            UChar32 character = 0;
            U8_NEXT(text.data(), at, length, character);
            if (!standsAlone(character) || isHardBreak(static_cast<char16_t>(character))) {
                return std::nullopt;
            }
            const double advance = font.advance(static_cast<char32_t>(character));
            if (advance < 0) {
                return std::nullopt;
            }
            total += advance;
            if (!isWhiteSpace(character)) {
                visible = total;
            }
        }
        // A text that wraps needs its lines as soon as it is wider than its box.
        if (wraps && !(visible <= maxWidth)) {
            return std::nullopt;
        }
    }
    const double height = font.ascender() + -font.descender();
    return CGSizeMake(size.width > 0 ? std::min(visible, size.width) : visible, height);
}

}  // namespace

void NSStringDrawing::keepLinesWithin(std::vector<TextLine>& lines, CGSize size, Layout layout) {
    if (lines.empty()) {
        return;
    }
    lines.resize(linesKeptWithin(lines, size, layout));
    lines.back().spacing = 0;
}

std::size_t NSStringDrawing::linesKeptWithin(const std::vector<TextLine>& lines, CGSize size,
                                             Layout layout) {
    if (lines.empty()) {
        return 0;
    }
    const bool multiLine = (layout.options & NSStringDrawingUsesLineFragmentOrigin) != 0;
    std::size_t keep = multiLine ? lines.size() : 1;
    if (layout.numberOfLines > 0) {
        keep = std::min(keep, static_cast<std::size_t>(layout.numberOfLines));
    }
    if ((layout.options & NSStringDrawingTruncatesLastVisibleLine) != 0 && size.height > 0) {
        // Heights often travel in single precision (a table's row heights): a box its text's
        // height rounded down by that still holds every line.
        constexpr double kRoundingRoom = 0.01;
        double height = lines.front().height;
        std::size_t fitting = 1;
        while (fitting < keep &&
               height + lines[fitting - 1].spacing + lines[fitting].height <= size.height + kRoundingRoom) {
            height += lines[fitting - 1].spacing + lines[fitting].height;
            ++fitting;
        }
        keep = fitting;
    }
    return std::min(keep, lines.size());
}

std::vector<TextLine> NSStringDrawing::lines(const std::string& text, const UIFont& font, CGSize size,
                                             Layout layout) {
    return *rememberedLines(text, font, size, layout, sharedLayouts());
}

TextLayoutMemo::Lines NSStringDrawing::rememberedLines(const std::string& text, const UIFont& font,
                                                       CGSize size, Layout layout,
                                                       TextLayoutMemo& kept) {
    return kept.lines(text, font, size, layout,
                      [&] { return layOutPlain(text, font, size, layout); });
}

std::vector<TextLine> NSStringDrawing::lines(const NSAttributedString& text, const UIFont& defaultFont, CGSize size,
                                             Layout layout) {
    return layOut(styled(text, defaultFont), size, layout);
}

CGSize NSStringDrawing::sizeOfLines(const std::vector<TextLine>& lines, double maxWidth) {
    return sizeOfFirstLines(lines, lines.size(), maxWidth);
}

CGSize NSStringDrawing::sizeOfFirstLines(const std::vector<TextLine>& lines, std::size_t count,
                                         double maxWidth) {
    CGSize size;
    count = std::min(count, lines.size());
    for (std::size_t i = 0; i < count; ++i) {
        size.width = std::max(size.width, lines[i].width);
        // The last line taken has no spacing below it, as after keepLinesWithin.
        size.height += lines[i].height + (i + 1 < count ? lines[i].spacing : 0.0);
    }
    if (maxWidth > 0) {
        size.width = std::min(size.width, maxWidth);
    }
    return size;
}

CGRect NSStringDrawing::boundingRectWithSize(const std::string& text, CGSize size, const UIFont& font, Layout layout) {
    return boundingRectWithSize(text, size, font, layout, sharedLayouts());
}

CGRect NSStringDrawing::boundingRectWithSize(const std::string& text, CGSize size,
                                             const UIFont& font, Layout layout,
                                             TextLayoutMemo& kept) {
    if (const std::optional<CGSize> line = singleLineSize(text, font, size, layout)) {
        return CGRect{{}, *line};
    }
    return CGRect{{}, sizeOfLines(*rememberedLines(text, font, size, layout, kept), size.width)};
}

CGRect NSStringDrawing::boundingRectWithSize(const NSAttributedString& text, CGSize size, const UIFont& defaultFont,
                                             Layout layout) {
    return CGRect{{}, sizeOfLines(lines(text, defaultFont, size, layout), size.width)};
}

double NSStringDrawing::widthOfText(const std::string& text, const UIFont& font) {
    return sizeOfLines(lines(text, font, {CGFLOAT_MAX, CGFLOAT_MAX}, Layout{0, NSLineBreakMode::ByClipping, 1}),
                       CGFLOAT_MAX)
        .width;
}

double NSStringDrawing::lineOriginX(const TextLine& line, double width, NSTextAlignment alignment) {
    const double room = std::max(0.0, width - line.width);
    switch (alignment) {
        case NSTextAlignment::Center:
            return room / 2;
        case NSTextAlignment::Right:
            return room;
        default:
            return 0;
    }
}

std::optional<std::size_t> NSStringDrawing::characterIndexAtPoint(const NSAttributedString& text,
                                                                  const UIFont& defaultFont,
                                                                  const std::vector<TextLine>& lines, double width,
                                                                  NSTextAlignment alignment, CGPoint point) {
    double top = 0;
    for (const TextLine& line : lines) {
        if (point.y >= top && point.y < top + line.height) {
            const StyledText units = styled(text, defaultFont);
            double x = lineOriginX(line, width, alignment);
            const std::size_t end = std::min(line.range.end(), units.advances.size());
            for (std::size_t i = line.range.location; i < end; ++i) {
                const double advance = units.advances[i];
                if (advance > 0 && point.x >= x && point.x < x + advance) {
                    return i;
                }
                x += advance;
            }
            return std::nullopt;
        }
        top += line.height + line.spacing;
    }
    return std::nullopt;
}

}  // namespace quelto
