#include "ui/NSDataDetector.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "foundation/UTF16.h"

namespace quelto {

namespace {

// The rules, read in one pass each, as a regular expression engine would find them from left to
// right (the whole-text search the tests compare with):
//   links:  (?i)(?:https?://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+
//   phones: (?<![0-9A-Za-z+])(?:\+[0-9]{1,3}[ \-]?)?(?:[0-9]{3,4}-[0-9]{7,8}|[0-9]{7,20})(?![0-9A-Za-z])
// An address does not end in the punctuation that closes the sentence around it.
constexpr std::u16string_view kClosing = u".,;:!?)'";
constexpr std::size_t kNone = std::u16string_view::npos;

constexpr bool isDigitUnit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

constexpr bool isLetterUnit(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// ASCII letters in any case, with the two other characters that fold to one: the long s and
// the Kelvin sign.
bool foldsTo(char16_t unit, char16_t lower) {
    return unit == lower || unit == lower - (u'a' - u'A') || (lower == u's' && unit == 0x017F) ||
           (lower == u'k' && unit == 0x212A);
}

// The ASCII characters an address may hold, looked up by code: every character of every link
// is checked.
constexpr std::array<bool, 128> kAddressASCII = [] {
    std::array<bool, 128> table{};
    for (const char punctuation : std::string_view("-._~:/?#[]@!$&'()*+,;=%")) {
        table[static_cast<unsigned char>(punctuation)] = true;
    }
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code] = table[code] || isDigitUnit(static_cast<char16_t>(code)) ||
                      isLetterUnit(static_cast<char16_t>(code));
    }
    return table;
}();

// A character an address may hold, in any case.
bool isAddressUnit(char16_t unit) {
    return unit < kAddressASCII.size() ? kAddressASCII[unit] : unit == 0x017F || unit == 0x212A;
}

// Whether `units` holds `word` at `at`, its letters in any case.
bool holdsWordAt(std::u16string_view units, std::size_t at, std::u16string_view word) {
    if (units.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const bool same = isLetterUnit(word[i]) ? foldsTo(units[at + i], word[i]) : units[at + i] == word[i];
        if (!same) {
            return false;
        }
    }
    return true;
}

constexpr std::u16string_view kLinkStarts[] = {u"https://", u"http://", u"www."};

// The length of the start of a link at `at` ("http://", "https://" or "www."), 0 for none.
std::size_t linkStartLength(std::u16string_view units, std::size_t at) {
    // Most characters start none: only an "h" or a "w" in either case may.
    const char16_t lower = units[at] | 0x20;
    if (lower != u'h' && lower != u'w') {
        return 0;
    }
    for (const std::u16string_view start : kLinkStarts) {
        if (holdsWordAt(units, at, start)) {
            return start.size();
        }
    }
    return 0;
}

std::size_t addressEnd(std::u16string_view units, std::size_t at) {
    while (at < units.size() && isAddressUnit(units[at])) {
        ++at;
    }
    return at;
}

std::vector<NSRange> linkRanges(std::u16string_view units) {
    std::vector<NSRange> found;
    for (std::size_t at = 0; at < units.size();) {
        const std::size_t start = linkStartLength(units, at);
        const std::size_t end = start > 0 ? addressEnd(units, at + start) : at;
        if (end <= at + start) {
            ++at;
            continue;
        }
        std::size_t kept = end;
        while (kept > at && kClosing.find(units[kept - 1]) != std::u16string_view::npos) {
            --kept;
        }
        found.push_back(NSMakeRange(at, kept - at));
        at = end;
    }
    return found;
}

std::size_t digitsFrom(std::u16string_view units, std::size_t at) {
    std::size_t end = at;
    while (end < units.size() && isDigitUnit(units[end])) {
        ++end;
    }
    return end - at;
}

bool isWordUnitAt(std::u16string_view units, std::size_t at) {
    return at < units.size() && (isDigitUnit(units[at]) || isLetterUnit(units[at]));
}

// Where the number proper starting at `at` ends: an area code of three or four digits, a dash
// and seven or eight digits; or seven to twenty digits. Never followed by a digit or letter.
std::size_t numberEnd(std::u16string_view units, std::size_t at) {
    const std::size_t run = digitsFrom(units, at);
    const std::size_t dash = at + run;
    if ((run == 3 || run == 4) && dash < units.size() && units[dash] == u'-') {
        const std::size_t local = digitsFrom(units, dash + 1);
        const std::size_t end = dash + 1 + local;
        if ((local == 7 || local == 8) && !isWordUnitAt(units, end)) {
            return end;
        }
    }
    return run >= 7 && run <= 20 && !isWordUnitAt(units, dash) ? dash : kNone;
}

// Where a phone number starting at `at` ends, trying the choices in the rule's order: a
// country code of as many digits as it may take first, with its separator before without.
std::size_t phoneEnd(std::u16string_view units, std::size_t at) {
    if (at > 0 && (isWordUnitAt(units, at - 1) || units[at - 1] == u'+')) {
        return kNone;
    }
    if (units[at] != u'+') {
        return numberEnd(units, at);
    }
    const std::size_t code = digitsFrom(units, at + 1);
    for (std::size_t digits = std::min<std::size_t>(code, 3); digits >= 1; --digits) {
        const std::size_t next = at + 1 + digits;
        const bool separated = digits == code && next < units.size() && (units[next] == u' ' || units[next] == u'-');
        if (separated) {
            if (const std::size_t end = numberEnd(units, next + 1); end != kNone) {
                return end;
            }
        }
        if (const std::size_t end = numberEnd(units, next); end != kNone) {
            return end;
        }
    }
    return kNone;
}

std::vector<NSRange> phoneRanges(std::u16string_view units) {
    std::vector<NSRange> found;
    for (std::size_t at = 0; at < units.size();) {
        const bool mayStart = units[at] == u'+' || isDigitUnit(units[at]);
        const std::size_t end = mayStart ? phoneEnd(units, at) : kNone;
        if (end == kNone) {
            ++at;
            continue;
        }
        found.push_back(NSMakeRange(at, end - at));
        at = end;
    }
    return found;
}

// Quick looks at the UTF-8 text that rule most texts out before it is converted. A link starts
// with "http" or "www" in ASCII letters of any case (the long s and the Kelvin sign come later,
// if at all); a phone number holds a run of at least seven ASCII digits. A UTF-8 text holds its
// ASCII characters as themselves, so these find what the rules would.
bool mayHoldLink(std::string_view text) {
    const auto startsAt = [text](std::size_t at, std::string_view word) {
        return text.size() - at >= word.size() &&
               std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char lower, char byte) { return (byte | 0x20) == lower; });
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char lower = static_cast<char>(text[at] | 0x20);
        if ((lower == 'h' && startsAt(at, "http")) || (lower == 'w' && startsAt(at, "www"))) {
            return true;
        }
    }
    return false;
}

bool mayHoldPhoneNumber(std::string_view text) {
    constexpr std::size_t kShortestNumber = 7;
    std::size_t run = 0;
    for (const char byte : text) {
        run = byte >= '0' && byte <= '9' ? run + 1 : 0;
        if (run == kShortestNumber) {
            return true;
        }
    }
    return false;
}

bool overlaps(NSRange a, NSRange b) {
    return a.location < b.end() && b.location < a.end();
}

}  // namespace

std::vector<NSTextCheckingResult> NSDataDetector::matchesInString(const std::string& text) const {
    const bool links = (types_ & NSTextCheckingTypeLink) != 0 && mayHoldLink(text);
    const bool phones = (types_ & NSTextCheckingTypePhoneNumber) != 0 && mayHoldPhoneNumber(text);
    if (!links && !phones) {
        return {};
    }
    const std::u16string units = UTF16::fromUTF8(text);
    const std::u16string_view view(units);
    std::vector<NSTextCheckingResult> results;
    if (links) {
        for (const NSRange range : linkRanges(view)) {
            std::string url = UTF16::toUTF8(view.substr(range.location, range.length));
            if (url.size() > 4 && (url[0] == 'w' || url[0] == 'W')) {
                url = "http://" + url;
            }
            results.push_back({NSTextCheckingTypeLink, range, std::move(url), {}});
        }
    }
    if (phones) {
        const std::size_t linksFound = results.size();
        for (const NSRange range : phoneRanges(view)) {
            const bool inLink = std::any_of(results.begin(), results.begin() + static_cast<std::ptrdiff_t>(linksFound),
                                            [&](const auto& link) { return overlaps(link.range, range); });
            if (!inLink) {
                results.push_back({NSTextCheckingTypePhoneNumber, range, {},
                                   UTF16::toUTF8(view.substr(range.location, range.length))});
            }
        }
    }
    std::sort(results.begin(), results.end(),
              [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    return results;
}

}  // namespace quelto
