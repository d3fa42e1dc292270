#include "ui/NSDataDetector.h"

#include <unicode/uregex.h>

#include <algorithm>
#include <map>
#include <memory>

#include "foundation/UTF16.h"

namespace quelto {

namespace {

constexpr const char16_t* kLinkPattern = u"(?i)(?:https?://|www\\.)[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+";
constexpr const char16_t* kPhonePattern =
    u"(?<![0-9A-Za-z+])(?:\\+[0-9]{1,3}[ \\-]?)?(?:[0-9]{3,4}-[0-9]{7,8}|[0-9]{7,20})(?![0-9A-Za-z])";
// An address does not end in the punctuation that closes the sentence around it.
constexpr std::u16string_view kClosing = u".,;:!?)'";

using Regex = std::unique_ptr<URegularExpression, decltype(&uregex_close)>;

// `pattern` compiled once for the calling thread; none when ICU fails.
URegularExpression* compiled(const char16_t* pattern) {
    thread_local std::map<const char16_t*, Regex> regexes;
    auto found = regexes.find(pattern);
    if (found == regexes.end()) {
        UErrorCode status = U_ZERO_ERROR;
        Regex regex(uregex_open(reinterpret_cast<const UChar*>(pattern), -1, 0, nullptr, &status), uregex_close);
        found = regexes.emplace(pattern, U_SUCCESS(status) ? std::move(regex) : Regex(nullptr, uregex_close)).first;
    }
    return found->second.get();
}

// Running a pattern over a text costs far more than a look for what every match must hold, so
// a text is searched only in windows where matches may lie, each with the text around it in
// sight of the patterns' look-arounds. A link starts 4 or 5 units before a "://" ("http",
// "https") or at a "www." (either in any case) and ends where the characters an address may
// hold stop. A phone number holds a run of seven ASCII digits, ends where that run ends and
// starts at most ten units before the run (a country code, an area code and separators).
struct SearchWindow {
    std::size_t begin;
    std::size_t end;
};

// Adds [begin, end), joined to the last window when they meet; windows come in text order.
void addWindow(std::vector<SearchWindow>& windows, std::size_t begin, std::size_t end) {
    if (!windows.empty() && begin <= windows.back().end) {
        windows.back().end = std::max(windows.back().end, end);
    } else {
        windows.push_back({begin, end});
    }
}

// Where the characters an address may hold, from `at`, stop (the link pattern's set in any case,
// which takes in the long s and the Kelvin sign).
std::size_t addressEnd(std::u16string_view units, std::size_t at) {
    static constexpr std::u16string_view kAddressPunctuation = u"-._~:/?#[]@!$&'()*+,;=%";
    while (at < units.size()) {
        const char16_t unit = units[at];
        const bool held = (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
                          (unit >= u'A' && unit <= u'Z') || unit == 0x017F || unit == 0x212A ||
                          kAddressPunctuation.find(unit) != std::u16string_view::npos;
        if (!held) {
            break;
        }
        ++at;
    }
    return at;
}

std::vector<SearchWindow> linkWindows(std::u16string_view units) {
    const auto w = [&](std::size_t at) { return units[at] == u'w' || units[at] == u'W'; };
    constexpr auto npos = std::u16string_view::npos;
    std::vector<SearchWindow> starts;
    for (std::size_t at = units.find(u"://"); at != npos; at = units.find(u"://", at + 1)) {
        starts.push_back({at >= 5 ? at - 5 : 0, addressEnd(units, at + 3)});
    }
    for (std::size_t at = units.find(u'.'); at != npos; at = units.find(u'.', at + 1)) {
        if (at >= 3 && w(at - 3) && w(at - 2) && w(at - 1)) {
            starts.push_back({at - 3, addressEnd(units, at + 1)});
        }
    }
    std::sort(starts.begin(), starts.end(),
              [](const SearchWindow& a, const SearchWindow& b) { return a.begin < b.begin; });
    std::vector<SearchWindow> windows;
    for (const SearchWindow& start : starts) {
        addWindow(windows, start.begin, start.end);
    }
    return windows;
}

std::vector<SearchWindow> phoneWindows(std::u16string_view units) {
    const auto digit = [&](std::size_t at) { return units[at] >= u'0' && units[at] <= u'9'; };
    std::vector<SearchWindow> windows;
    for (std::size_t at = 0; at < units.size();) {
        std::size_t end = at;
        while (end < units.size() && digit(end)) {
            ++end;
        }
        if (end - at >= 7) {
            addWindow(windows, at >= 10 ? at - 10 : 0, end);
        }
        at = end > at ? end : at + 1;
    }
    return windows;
}

// The ranges `pattern` matches in `units` within `windows`; none when ICU fails.
std::vector<NSRange> find(const char16_t* pattern, const std::u16string& units,
                          const std::vector<SearchWindow>& windows) {
    URegularExpression* regex = windows.empty() ? nullptr : compiled(pattern);
    if (!regex) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(regex, reinterpret_cast<const UChar*>(units.data()),
                   static_cast<int32_t>(units.size()), &status);
    uregex_useTransparentBounds(regex, true, &status);
    uregex_useAnchoringBounds(regex, false, &status);
    std::vector<NSRange> found;
    for (const SearchWindow& window : windows) {
        uregex_setRegion(regex, static_cast<int32_t>(window.begin),
                         static_cast<int32_t>(window.end), &status);
        while (U_SUCCESS(status) && uregex_findNext(regex, &status)) {
            const int32_t begin = uregex_start(regex, 0, &status);
            const int32_t end = uregex_end(regex, 0, &status);
            if (U_SUCCESS(status) && begin >= 0 && end > begin) {
                found.push_back(NSMakeRange(static_cast<std::size_t>(begin),
                                            static_cast<std::size_t>(end - begin)));
            }
        }
    }
    return found;
}

bool overlaps(NSRange a, NSRange b) {
    return a.location < b.end() && b.location < a.end();
}

}  // namespace

std::vector<NSTextCheckingResult> NSDataDetector::matchesInString(const std::string& text) const {
    const std::u16string units = UTF16::fromUTF8(text);
    std::vector<NSTextCheckingResult> results;
    if ((types_ & NSTextCheckingTypeLink) != 0) {
        for (NSRange range : find(kLinkPattern, units, linkWindows(units))) {
            while (range.length > 0 && kClosing.find(units[range.end() - 1]) != std::u16string_view::npos) {
                --range.length;
            }
            std::string url = UTF16::toUTF8(std::u16string_view(units).substr(range.location, range.length));
            if (url.size() > 4 && (url[0] == 'w' || url[0] == 'W')) {
                url = "http://" + url;
            }
            results.push_back({NSTextCheckingTypeLink, range, std::move(url), {}});
        }
    }
    if ((types_ & NSTextCheckingTypePhoneNumber) != 0) {
        const std::size_t links = results.size();
        for (const NSRange range : find(kPhonePattern, units, phoneWindows(units))) {
            const bool inLink = std::any_of(results.begin(), results.begin() + static_cast<std::ptrdiff_t>(links),
                                            [&](const auto& link) { return overlaps(link.range, range); });
            if (!inLink) {
                results.push_back({NSTextCheckingTypePhoneNumber, range, {},
                                   UTF16::toUTF8(std::u16string_view(units).substr(range.location, range.length))});
            }
        }
    }
    std::sort(results.begin(), results.end(),
              [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    return results;
}

}  // namespace quelto
