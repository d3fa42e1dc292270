#include "foundation/UTF16.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    const std::size_t end =
        wholeCharacterCut(units, begin + std::min(range.length, units.size() - begin));
    return {begin, std::max(begin, end)};
}

bool eightAreASCII(const unsigned char* bytes) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes, sizeof eight);
    return (eight & 0x8080808080808080u) == 0;
}

// Bytes taken together as well-formed text, and the UTF-16 units they make.
struct Stretch {
    std::size_t bytes = 0;
    std::size_t units = 0;
};

// The character (or eight ASCII bytes) at `byte`, checked fully; none when it is ill-formed.
std::optional<Stretch> nextCharacter(const unsigned char* byte, const unsigned char* end) {
    const unsigned lead = *byte;
    if (lead < 0x80) {
        // Eight ASCII bytes at a time where there are: Latin runs, digits and links are long.
        return end - byte >= 8 && eightAreASCII(byte) ? Stretch{8, 8} : Stretch{1, 1};
    }
    // Most Chinese characters: three bytes, the two after the lead of any trail value (not so
    // after E0, which bars overlong forms, nor after ED, which bars surrogates).
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - byte > 2 &&
        (byte[1] & 0xC0) == 0x80 && (byte[2] & 0xC0) == 0x80) {
        return Stretch{3, 1};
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
    return Stretch{trail + 1, trail == 3 ? 2u : 1u};
}

// Whole characters taken a block at a time, and how far the characters after them are then
// taken one at a time: past the first the blocks could not take, or to the end.
struct BlockRun {
    Stretch whole;
    const unsigned char* separateUntil = nullptr;
};

#if defined(__SSE2__)
constexpr std::ptrdiff_t kBlockBytes = 16;
// Lanes count up to 255: the blocks are added up before then.
constexpr std::ptrdiff_t kMostBlocksCounted = 255;

__m128i eachByte(unsigned char byte) {
    return _mm_set1_epi8(static_cast<char>(byte));
}

// The bytes of a block, as vector lanes (all ones where true) or a bit each, the first byte in
// the lowest bit. Leads here are only those whose trail bytes may take any continuation value;
// the other non-ASCII bytes (C0, C1, E0, ED, the four-byte leads and F5–FF) are unsettled, left
// to nextCharacter.
struct BlockClasses {
    __m128i continuationLanes;
    std::uint32_t continuations;
    std::uint32_t leads;
    std::uint32_t threeByteLeads;
    std::uint32_t unsettled;
};

// Taken as signed, each class of byte is a range of values, with ASCII above them all.
BlockClasses classesOf(const unsigned char* block) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i continuations = _mm_cmplt_epi8(bytes, eachByte(0xC0));
    const __m128i leadRange =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, eachByte(0xC1)), _mm_cmplt_epi8(bytes, eachByte(0xF0)));
    // Overlong forms may follow E0, and surrogates ED.
    const __m128i unsettledLeads =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, eachByte(0xE0)), _mm_cmpeq_epi8(bytes, eachByte(0xED)));
    const __m128i leads = _mm_andnot_si128(unsettledLeads, leadRange);
    const __m128i threeByteLeads = _mm_and_si128(leads, _mm_cmpgt_epi8(bytes, eachByte(0xDF)));
    BlockClasses classes{continuations,
                         static_cast<std::uint32_t>(_mm_movemask_epi8(continuations)),
                         static_cast<std::uint32_t>(_mm_movemask_epi8(leads)),
                         static_cast<std::uint32_t>(_mm_movemask_epi8(threeByteLeads)), 0};
    classes.unsettled = static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)) &
                        ~(classes.continuations | classes.leads);
    return classes;
}

// The text from `start` (a character's first byte) a whole block at a time while the blocks
// hold only ASCII and settled characters, up to the last character they hold whole; none when it
// is ill-formed there. With no lead of four bytes, each character makes one unit: the bytes less
// the continuations.
std::optional<BlockRun> settledBlocks(const unsigned char* start, const unsigned char* end) {
    if (end - start < kBlockBytes) {
        return BlockRun{{}, end};
    }
    const unsigned char* const last =
        start + std::min(end - start - kBlockBytes, (kMostBlocksCounted - 1) * kBlockBytes);
    const unsigned char* block = start;
    const unsigned char* separateUntil = end;
    __m128i continuationCounts = _mm_setzero_si128();
    // The continuations that the characters of the block before still need, in this block's bits.
    std::uint32_t carried = 0;
    for (; block <= last; block += kBlockBytes) {
        const BlockClasses classes = classesOf(block);
        if (classes.unsettled != 0) {
            separateUntil = block + std::countr_zero(classes.unsettled) + 1;
            break;
        }
        // One after every lead, two after a three-byte one, and none elsewhere: the blocks start
        // on a character, so any other continuation is stray, and a lead that finds none where it
        // needs one is cut short.
        const std::uint32_t needed = carried | classes.leads << 1 | classes.threeByteLeads << 2;
        if (((needed ^ classes.continuations) & 0xFFFFu) != 0) {
            return std::nullopt;
        }
        carried = needed >> kBlockBytes;
        continuationCounts = _mm_sub_epi8(continuationCounts, classes.continuationLanes);
    }
    // Stopped by the lanes' limit, not by the text: blocks go on after the next character.
    if (block <= end - kBlockBytes && separateUntil == end) {
        separateUntil = block;
    }
    const __m128i sums = _mm_sad_epu8(continuationCounts, _mm_setzero_si128());
    const auto continuations = static_cast<std::size_t>(
        _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    const auto bytes = static_cast<std::size_t>(block - start);
    BlockRun run{{bytes, bytes - continuations}, separateUntil};
    // A character the blocks cut off is taken again with its continuations.
    if (carried != 0) {
        run.whole.bytes -= (block[-1] & 0xC0) == 0x80 ? 2 : 1;
        run.whole.units -= 1;
    }
    return run;
}
#else
// Without SSE2 every character is taken by itself.
std::optional<BlockRun> settledBlocks(const unsigned char*, const unsigned char* end) {
    return BlockRun{{}, end};
}
#endif

// The units of `text` when it is well-formed UTF-8; none when it is not, as the conversion then
// substitutes in ways of its own. Texts are almost always well-formed, and this is several times
// quicker than ICU's count: runs of ASCII, two- and three-byte characters (nearly all Chinese
// text) go a block at a time, the rest a character at a time up to the next run of blocks.
std::optional<std::size_t> wellFormedLength(std::string_view text) {
    const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = byte + text.size();
    std::size_t units = 0;
    while (byte < end) {
        const std::optional<BlockRun> run = settledBlocks(byte, end);
        if (!run) {
            return std::nullopt;
        }
        byte += run->whole.bytes;
        units += run->whole.units;
        if (byte == end) {
            break;
        }
        // At least one character, so that every turn moves on.
        do {
            const std::optional<Stretch> character = nextCharacter(byte, end);
            if (!character) {
                return std::nullopt;
            }
            byte += character->bytes;
            units += character->units;
        } while (byte < run->separateUntil);
    }
    return units;
}

}  // namespace

std::u16string UTF16::fromUTF8(std::string_view text) {
    std::u16string units(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                         &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    units.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return units;
}

std::string UTF16::toUTF8(std::u16string_view units) {
    std::string text(units.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length,
                       reinterpret_cast<const UChar*>(units.data()),
                       static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
    text.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return text;
}

bool UTF16::isWellFormedUTF8(std::string_view text) { return wellFormedLength(text).has_value(); }

std::size_t UTF16::length(std::string_view text) {
    if (const std::optional<std::size_t> units = wellFormedLength(text)) {
        return *units;
    }
    // ICU's pre-flight: counts the units, with the same substitutions as fromUTF8, without
    // writing them anywhere.
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()),
                         0xFFFD, nullptr, &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) ? static_cast<std::size_t>(length)
                                                                  : 0;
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
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(all.data()),
                  static_cast<int32_t>(all.size()), &status),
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

std::string UTF16::trimmedWhiteSpace(std::string_view text) {
    const std::u16string units = fromUTF8(text);
    std::size_t begin = 0;
    std::size_t end = units.size();
    // Every white space character is a single unit.
    while (begin < end && u_isUWhiteSpace(units[begin])) {
        ++begin;
    }
    while (end > begin && u_isUWhiteSpace(units[end - 1])) {
        --end;
    }
    return toUTF8(std::u16string_view(units).substr(begin, end - begin));
}

}  // namespace quelto
