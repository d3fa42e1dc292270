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

// The ranges `pattern` matches in `units`; none when ICU fails.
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

std::vector<NSRange> find(const char16_t* pattern, const std::u16string& units) {
    URegularExpression* regex = compiled(pattern);
    if (!regex) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(regex, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &status);
    std::vector<NSRange> found;
    while (U_SUCCESS(status) && uregex_findNext(regex, &status)) {
        const int32_t begin = uregex_start(regex, 0, &status);
        const int32_t end = uregex_end(regex, 0, &status);
        if (U_SUCCESS(status) && begin >= 0 && end > begin) {
            found.push_back(NSMakeRange(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
        }
    }
    return found;
}

bool overlaps(NSRange a, NSRange b) { return a.location < b.end() && b.location < a.end(); }

// Running a pattern over a text costs far more than a look for what every match must hold: a
// link holds "://" or "www." (its letters in either case), a phone number a run of seven ASCII
// digits. A text without it is not searched.
bool mayHoldLink(std::u16string_view units) {
    if (units.find(u"://") != std::u16string_view::npos) {
        return true;
    }
    for (std::size_t dot = units.find(u'.'); dot != std::u16string_view::npos;
         dot = units.find(u'.', dot + 1)) {
        if (dot >= 3 && std::all_of(units.begin() + static_cast<std::ptrdiff_t>(dot - 3),
                                    units.begin() + static_cast<std::ptrdiff_t>(dot),
                                    [](char16_t unit) { return unit == u'w' || unit == u'W'; })) {
            return true;
        }
    }
    return false;
}

bool mayHoldPhoneNumber(std::u16string_view units) {
    int run = 0;
    for (const char16_t unit : units) {
        run = unit >= u'0' && unit <= u'9' ? run + 1 : 0;
        if (run == 7) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<NSTextCheckingResult> NSDataDetector::matchesInString(const std::string& text) const {
    const std::u16string units = UTF16::fromUTF8(text);
    std::vector<NSTextCheckingResult> results;
    if ((types_ & NSTextCheckingTypeLink) != 0 && mayHoldLink(units)) {
        for (NSRange range : find(kLinkPattern, units)) {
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
    if ((types_ & NSTextCheckingTypePhoneNumber) != 0 && mayHoldPhoneNumber(units)) {
        const std::size_t links = results.size();
        for (const NSRange range : find(kPhonePattern, units)) {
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
