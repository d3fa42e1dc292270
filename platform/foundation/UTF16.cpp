#include "foundation/UTF16.h"

#include <unicode/ubrk.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace quelto {

namespace {

// Moves a cut position off the low half of a surrogate pair.
std::size_t wholeCharacterCut(std::u16string_view units, std::size_t cut) {
    cut = std::min(cut, units.size());
    if (cut > 0 && cut < units.size() && U16_IS_LEAD(units[cut - 1]) && U16_IS_TRAIL(units[cut])) {
        --cut;
    }
    return cut;
}

// The whole characters of `range` inside `units`, as [begin, end).
std::pair<std::size_t, std::size_t> clampedRange(std::u16string_view units, NSRange range) {
    const std::size_t begin = wholeCharacterCut(units, range.location);
    const std::size_t end = wholeCharacterCut(units, begin + std::min(range.length, units.size() - begin));
    return {begin, std::max(begin, end)};
}

bool eightAreASCII(const unsigned char* bytes) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes, sizeof eight);
    return (eight & 0x8080808080808080u) == 0;
}

// The units of `text` when it is well-formed UTF-8, counted a character at a time; none when it
// is not, as the conversion then substitutes in ways of its own. Texts are almost always
// well-formed, and this is several times quicker than ICU's count.
std::optional<std::size_t> wellFormedLength(std::string_view text) {
    const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = byte + text.size();
    std::size_t units = 0;
    while (byte < end) {
        const unsigned lead = *byte;
        if (lead < 0x80) {
            // Eight ASCII bytes at a time where there are: Latin runs, digits and links are long.
            if (end - byte >= 8 && eightAreASCII(byte)) {
                byte += 8;
                units += 8;
            } else {
                ++byte;
                ++units;
            }
            continue;
        }
        // Most Chinese characters: three bytes, the two after the lead of any trail value (not
        // so after E0, which bars overlong forms, nor after ED, which bars surrogates).
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - byte > 2 &&
            (byte[1] & 0xC0) == 0x80 && (byte[2] & 0xC0) == 0x80) {
            byte += 3;
            ++units;
            continue;
        }
        // The bytes that follow the lead, and the range of the first of them: it excludes the
        // overlong forms, the surrogates and what lies beyond U+10FFFF.
        std::size_t trail = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(end - byte) <= trail || byte[1] < low || byte[1] > high) {
            return std::nullopt;
        }
        for (std::size_t i = 2; i <= trail; ++i) {
            if ((byte[i] & 0xC0) != 0x80) {
                return std::nullopt;
            }
        }
        units += trail == 3 ? 2 : 1;
        byte += trail + 1;
    }
    return units;
}

}  // namespace

std::u16string UTF16::fromUTF8(std::string_view text) {
    std::u16string units(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()), &length,
                         text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    units.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return units;
}

std::string UTF16::toUTF8(std::u16string_view units) {
    std::string text(units.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length,
                       reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), 0xFFFD,
                       nullptr, &status);
    text.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return text;
}

std::size_t UTF16::length(std::string_view text) {
    if (const std::optional<std::size_t> units = wellFormedLength(text)) {
        return *units;
    }
    // ICU's pre-flight: counts the units, with the same substitutions as fromUTF8, without
    // writing them anywhere.
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0;
}

std::string UTF16::prefix(std::string_view text, std::size_t units) {
    const std::u16string all = fromUTF8(text);
    return toUTF8(std::u16string_view(all).substr(0, wholeCharacterCut(all, units)));
}

std::string UTF16::prefixOfWholeGraphemes(std::string_view text, std::size_t units) {
    const std::u16string all = fromUTF8(text);
    if (all.size() <= units) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> clusters(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(all.data()), static_cast<int32_t>(all.size()),
                  &status),
        ubrk_close);
    // Without ICU's rules, whole characters are the best that can be kept.
    if (U_FAILURE(status)) {
        return toUTF8(std::u16string_view(all).substr(0, wholeCharacterCut(all, units)));
    }
    // `units` is below the text's length, which fits in int32_t.
    const int32_t boundary = ubrk_preceding(clusters.get(), static_cast<int32_t>(units) + 1);
    const std::size_t cut = boundary == UBRK_DONE ? 0 : static_cast<std::size_t>(boundary);
    return toUTF8(std::u16string_view(all).substr(0, cut));
}

std::string UTF16::substring(std::string_view text, NSRange range) {
    const std::u16string all = fromUTF8(text);
    const auto [begin, end] = clampedRange(all, range);
    return toUTF8(std::u16string_view(all).substr(begin, end - begin));
}

std::string UTF16::replace(std::string_view text, NSRange range, std::string_view replacement) {
    std::u16string all = fromUTF8(text);
    const auto [begin, end] = clampedRange(all, range);
    all.replace(begin, end - begin, fromUTF8(replacement));
    return toUTF8(all);
}

}  // namespace quelto
