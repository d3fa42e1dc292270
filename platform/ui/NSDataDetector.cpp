#include "ui/NSDataDetector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "foundation/UTF16.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelto {

namespace {

// The rules, read together in one pass over the UTF-8 bytes, as a regular expression engine would
// find them from left to right in the text's UTF-16 units (the whole-text search the tests
// compare with):
//   links:  (?i)(?:https?://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+
//   phones: (?<![0-9A-Za-z+])(?:\+[0-9]{1,3}[
//   \-]?)?(?:[0-9]{3,4}-[0-9]{7,8}|[0-9]{7,20})(?![0-9A-Za-z])
// Both rules are about ASCII characters, but for two that fold to ASCII letters when case is
// ignored: the long s and the Kelvin sign. Any other byte of a multi-byte character is neither
// a digit, a letter nor punctuation, as its UTF-16 unit would not be, so the bytes can be read
// in place of the units; only the ranges found are counted out in UTF-16.
// An address does not end in the punctuation that closes the sentence around it.
constexpr std::string_view kClosing = ".,;:!?)'";
constexpr std::string_view kLongS = "\xC5\xBF";       // folds to "s"
constexpr std::string_view kKelvin = "\xE2\x84\xAA";  // folds to "k"
constexpr std::size_t kNone = std::string_view::npos;

// A range of bytes of the text searched.
struct ByteRange {
    std::size_t begin;
    std::size_t end;
};

constexpr bool isDigitByte(char byte) {
    return byte >= '0' && byte <= '9';
}

constexpr bool isLetterByte(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// The ASCII characters an address may hold, looked up by code: every character of every link
// is checked.
constexpr std::array<bool, 128> kAddressASCII = [] {
    std::array<bool, 128> table{};
    for (const char punctuation : std::string_view("-._~:/?#[]@!$&'()*+,;=%")) {
        table[static_cast<unsigned char>(punctuation)] = true;
    }
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code] = table[code] || isDigitByte(static_cast<char>(code)) ||
                      isLetterByte(static_cast<char>(code));
    }
    return table;
}();

// What a byte may start, looked up by value.
constexpr unsigned char kMayStartLink = 1;   // the "h" of "http" or the "w" of "www", any case
constexpr unsigned char kMayStartPhone = 2;  // a digit or the "+" of a country code
constexpr std::array<unsigned char, 256> kStarts = [] {
    std::array<unsigned char, 256> table{};
    for (const char letter : std::string_view("hHwW")) {
        table[static_cast<unsigned char>(letter)] = kMayStartLink;
    }
    for (const char sign : std::string_view("+0123456789")) {
        table[static_cast<unsigned char>(sign)] = kMayStartPhone;
    }
    return table;
}();

// Without vector instructions, eight bytes are looked at together, each in its own byte of a
// number, the first in the lowest (with them, sixteen in vector lanes: startsFrom below).
// The tests look at the low seven bits of each byte, so that adding to one never carries into
// the next, and answer in its high bit.
constexpr std::uint64_t kEachByte = 0x0101010101010101u;  // times a byte: that byte eight times
constexpr std::uint64_t kHighBits = kEachByte * 0x80;
constexpr std::uint64_t kLowBits = kEachByte * 0x7F;

// The bytes of `seven` (high bits clear) that are `byte` (an ASCII character).
constexpr std::uint64_t bytesEqualTo(std::uint64_t seven, unsigned char byte) {
    // A byte that differs keeps a bit, and adding 0x7F carries that into its high bit.
    return ~((seven ^ (kEachByte * byte)) + kLowBits) & kHighBits;
}

// The bytes of `seven` (high bits clear) below `bound` (at most 0x80).
constexpr std::uint64_t bytesBelow(std::uint64_t seven, unsigned char bound) {
    // Adding 0x80 - bound reaches the high bit of a byte exactly when it is `bound` or more.
    return ~(seven + kEachByte * (0x80 - bound)) & kHighBits;
}

// The bytes of `eight` that kStarts says may start a match of `kinds`.
constexpr std::uint64_t startBytes(std::uint64_t eight, unsigned char kinds) {
    // Most often eight bytes of Chinese characters, which start nothing.
    if ((eight & kHighBits) == kHighBits) {
        return 0;
    }
    const std::uint64_t seven = eight & kLowBits;
    std::uint64_t starts = 0;
    if ((kinds & kMayStartLink) != 0) {
        const std::uint64_t lower = seven | (kEachByte * 0x20);  // "H" and "h" alike, "W" and "w"
        starts |= bytesEqualTo(lower, 'h') | bytesEqualTo(lower, 'w');
    }
    if ((kinds & kMayStartPhone) != 0) {
        starts |= bytesEqualTo(seven, '+') | bytesBelow(seven ^ (kEachByte * '0'), 10);
    }
    // No byte of a multi-byte character starts anything, whatever its low bits.
    return starts & ~eight;
}

// startBytes agrees with the table for every byte, whatever stands on either side of it: checked
// whenever the detector is compiled.
constexpr bool startBytesAgreeWithTable(unsigned char kinds) {
    for (std::uint64_t byte = 0; byte < 256; ++byte) {
        const std::uint64_t found = (kStarts[byte] & kinds) != 0 ? 0x80u << 8 : 0;
        for (std::uint64_t neighbour = 0; neighbour < 256; ++neighbour) {
            const std::uint64_t neighbours = (kStarts[neighbour] & kinds) != 0 ? 0x800080u : 0;
            if (startBytes(neighbour | byte << 8 | neighbour << 16, kinds) !=
                (found | neighbours)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(startBytesAgreeWithTable(kMayStartLink) && startBytesAgreeWithTable(kMayStartPhone));

#if defined(__SSE2__)
// Sixteen bytes are looked at together, a bit for each in a mask, the first in the lowest bit.
constexpr std::size_t kScanBytes = 16;
constexpr int kBitsPerByte = 1;

// The bytes of the sixteen from `at` that kStarts says may start a match of `kinds`; zeros,
// which start nothing, stand past the text's end. The same rule as startBytes, in vector lanes:
// taken as signed, bytes of multi-byte characters are below every ASCII character.
std::uint64_t startsFrom(std::string_view text, std::size_t at, unsigned char kinds) {
    __m128i bytes;
    if (text.size() - at >= kScanBytes) {
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    } else {
        unsigned char padded[kScanBytes] = {};
        std::memcpy(padded, text.data() + at, text.size() - at);
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded));
    }
    // Most often sixteen bytes of Chinese characters, which start nothing.
    if (_mm_movemask_epi8(bytes) == 0xFFFF) {
        return 0;
    }
    __m128i starts = _mm_setzero_si128();
    if ((kinds & kMayStartLink) != 0) {
        const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));  // "H" and "h" alike
        starts = _mm_or_si128(_mm_cmpeq_epi8(lower, _mm_set1_epi8('h')),
                              _mm_cmpeq_epi8(lower, _mm_set1_epi8('w')));
    }
    if ((kinds & kMayStartPhone) != 0) {
        const __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                             _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
        starts = _mm_or_si128(starts, _mm_or_si128(digits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+'))));
    }
    return static_cast<std::uint64_t>(_mm_movemask_epi8(starts));
}
#else
constexpr std::size_t kScanBytes = 8;
constexpr int kBitsPerByte = 8;

// startBytes of the eight bytes from `at`, the first in the lowest byte; zeros, which start
// nothing, stand past the text's end.
std::uint64_t startsFrom(std::string_view text, std::size_t at, unsigned char kinds) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, text.data() + at, std::min(sizeof eight, text.size() - at));
    if constexpr (std::endian::native == std::endian::big) {
        eight = __builtin_bswap64(eight);
    }
    return startBytes(eight, kinds);
}
#endif

// The bytes of a text that may start a match of the kinds asked for, from first to last: the
// detector passes over every byte of every text it is given, and almost none starts anything.
class StartBytes {
public:
    StartBytes(std::string_view text, unsigned char kinds) : text_(text), kinds_(kinds) {}

    // The next of them; the text's end once there are no more.
    std::size_t next() {
        while (starts_ == 0) {
            if (unread_ >= text_.size()) {
                return text_.size();
            }
            block_ = unread_;
            unread_ += kScanBytes;
            starts_ = startsFrom(text_, block_, kinds_);
        }
        const std::size_t at = block_ + static_cast<std::size_t>(std::countr_zero(starts_) / kBitsPerByte);
        starts_ &= starts_ - 1;  // the lowest flag: the byte just given
        return at;
    }

private:
    std::string_view text_;
    unsigned char kinds_;
    std::size_t block_ = 0;     // where the bytes looked at last begin
    std::size_t unread_ = 0;    // where the next begin
    std::uint64_t starts_ = 0;  // the start bytes among them not given yet
};

bool holdsAt(std::string_view text, std::size_t at, std::string_view bytes) {
    return text.size() - at >= bytes.size() && text.compare(at, bytes.size(), bytes) == 0;
}

// The bytes of the character an address may hold at `at`, in any case; 0 for none.
std::size_t addressCharacterAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < kAddressASCII.size()) {
        return kAddressASCII[byte] ? 1 : 0;
    }
    return holdsAt(text, at, kLongS)    ? kLongS.size()
           : holdsAt(text, at, kKelvin) ? kKelvin.size()
                                        : 0;
}

// Whether `text` holds the ASCII `word` at `at`, its letters in any case.
bool holdsWordAt(std::string_view text, std::size_t at, std::string_view word) {
    return text.size() - at >= word.size() &&
           std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char lower, char byte) {
                          return lower == (isLetterByte(byte) ? (byte | 0x20) : byte);
                      });
}

// The bytes of the start of a link at `at` ("http://", "https://" or "www."), 0 for none.
std::size_t linkStartLength(std::string_view text, std::size_t at) {
    const char lower = static_cast<char>(text[at] | 0x20);
    if (lower == 'w') {
        return holdsWordAt(text, at, "www.") ? 4 : 0;
    }
    if (lower != 'h' || !holdsWordAt(text, at, "http")) {
        return 0;
    }
    std::size_t s = 0;
    if (holdsWordAt(text, at + 4, "s")) {
        s = 1;
    } else if (holdsAt(text, at + 4, kLongS)) {
        s = kLongS.size();
    }
    // "https?" takes its "s" when it can.
    if (s > 0 && holdsAt(text, at + 4 + s, "://")) {
        return 4 + s + 3;
    }
    return holdsAt(text, at + 4, "://") ? 7 : 0;
}

std::size_t addressEnd(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const std::size_t character = addressCharacterAt(text, at);
        if (character == 0) {
            break;
        }
        at += character;
    }
    return at;
}

// A link starting at `at`: the range shown, without the closing punctuation after it, and the
// end of the address read, where the search goes on. None when no link starts there.
struct Link {
    ByteRange shown;
    std::size_t read;
};

std::optional<Link> linkAt(std::string_view text, std::size_t at) {
    const std::size_t start = linkStartLength(text, at);
    if (start == 0) {
        return std::nullopt;
    }
    const std::size_t end = addressEnd(text, at + start);
    if (end <= at + start) {
        return std::nullopt;
    }
    std::size_t kept = end;
    while (kept > at && kClosing.find(text[kept - 1]) != std::string_view::npos) {
        --kept;
    }
    return Link{{at, kept}, end};
}

std::size_t digitsFrom(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isDigitByte(text[end])) {
        ++end;
    }
    return end - at;
}

bool isWordByteAt(std::string_view text, std::size_t at) {
    return at < text.size() && (isDigitByte(text[at]) || isLetterByte(text[at]));
}

// Where the number proper starting at `at` ends: an area code of three or four digits, a dash
// and seven or eight digits; or seven to twenty digits. Never followed by a digit or letter.
std::size_t numberEnd(std::string_view text, std::size_t at) {
    const std::size_t run = digitsFrom(text, at);
    const std::size_t dash = at + run;
    if ((run == 3 || run == 4) && dash < text.size() && text[dash] == '-') {
        const std::size_t local = digitsFrom(text, dash + 1);
        const std::size_t end = dash + 1 + local;
        if ((local == 7 || local == 8) && !isWordByteAt(text, end)) {
            return end;
        }
    }
    return run >= 7 && run <= 20 && !isWordByteAt(text, dash) ? dash : kNone;
}

// Where a phone number starting at `at` ends, trying the choices in the rule's order: a
// country code of as many digits as it may take first, with its separator before without.
std::size_t phoneEnd(std::string_view text, std::size_t at) {
    if (at > 0 && (isWordByteAt(text, at - 1) || text[at - 1] == '+')) {
        return kNone;
    }
    if (text[at] != '+') {
        return numberEnd(text, at);
    }
    const std::size_t code = digitsFrom(text, at + 1);
    for (std::size_t digits = std::min<std::size_t>(code, 3); digits >= 1; --digits) {
        const std::size_t next = at + 1 + digits;
        const bool separated =
            digits == code && next < text.size() && (text[next] == ' ' || text[next] == '-');
        if (separated) {
            if (const std::size_t end = numberEnd(text, next + 1); end != kNone) {
                return end;
            }
        }
        if (const std::size_t end = numberEnd(text, next); end != kNone) {
            return end;
        }
    }
    return kNone;
}

// The results, made as the matches are found in text order, with their ranges counted in UTF-16
// units from one match to the next. A match starts on an ASCII byte and holds only whole
// characters, so the units before it and in it are those of the whole text's conversion, even
// when the text around it is broken.
class Results {
public:
    explicit Results(std::string_view text) : text_(text) {}

    void addLink(ByteRange bytes) {
        const std::string_view written = text_.substr(bytes.begin, bytes.end - bytes.begin);
        const NSRange range = rangeOf(bytes, UTF16::length(written));
        // A bare "www." address is opened over HTTP.
        const bool bare = written.size() > 4 && (written[0] == 'w' || written[0] == 'W');
        const std::string_view scheme = bare ? "http://" : "";
        std::string url;
        url.reserve(scheme.size() + written.size());
        url.append(scheme).append(written);
        results_.push_back({NSTextCheckingTypeLink, range, std::move(url), {}});
    }

    // A phone number is all ASCII: a unit a byte.
    void addPhone(ByteRange bytes) {
        const std::string_view written = text_.substr(bytes.begin, bytes.end - bytes.begin);
        const NSRange range = rangeOf(bytes, written.size());
        results_.push_back({NSTextCheckingTypePhoneNumber, range, {}, std::string(written)});
    }

    std::vector<NSTextCheckingResult> take() { return std::move(results_); }

private:
    // The range of `bytes`, `units` long, which start at or after the end of the last match.
    NSRange rangeOf(ByteRange bytes, std::size_t units) {
        units_ += UTF16::length(text_.substr(byte_, bytes.begin - byte_));
        const NSRange range = NSMakeRange(units_, units);
        units_ += units;
        byte_ = bytes.end;
        return range;
    }

    std::string_view text_;
    std::size_t byte_ = 0;   // the end of the last match
    std::size_t units_ = 0;  // the units before it
    std::vector<NSTextCheckingResult> results_;
};

// The links and phone numbers of `kinds` in one pass over the bytes. Each rule goes on after its
// own last match, as if it read the text alone, and a number inside a link is left out. A number
// holds no letter, so no link starts inside one: a number in a link starts inside the last link
// found before it.
std::vector<NSTextCheckingResult> matchesOf(std::string_view text, unsigned char kinds) {
    Results found(text);
    std::size_t linkFrom = 0;
    std::size_t linkEnd = 0;  // of the last link shown
    std::size_t phoneFrom = 0;
    StartBytes starts(text, kinds);
    for (std::size_t at = starts.next(); at < text.size(); at = starts.next()) {
        const unsigned char kind = kStarts[static_cast<unsigned char>(text[at])] & kinds;
        if ((kind & kMayStartLink) != 0 && at >= linkFrom) {
            if (const std::optional<Link> link = linkAt(text, at)) {
                found.addLink(link->shown);
                linkFrom = link->read;
                linkEnd = link->shown.end;
            }
        }
        if ((kind & kMayStartPhone) != 0 && at >= phoneFrom) {
            if (const std::size_t end = phoneEnd(text, at); end != kNone) {
                if (at >= linkEnd) {
                    found.addPhone({at, end});
                }
                phoneFrom = end;
            }
        }
    }
    return found.take();
}

}  // namespace

std::vector<NSTextCheckingResult> NSDataDetector::matchesInString(const std::string& text) const {
    const unsigned char kinds =
        ((types_ & NSTextCheckingTypeLink) != 0 ? kMayStartLink : 0) |
        ((types_ & NSTextCheckingTypePhoneNumber) != 0 ? kMayStartPhone : 0);
    if (kinds == 0) {
        return {};
    }
    return matchesOf(text, kinds);
}

}  // namespace quelto
