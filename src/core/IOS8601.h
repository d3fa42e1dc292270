#pragma once
// Wire times and the app's local date texts. Wire times are UTC "yyyy-MM-dd'T'HH:mm:ss": the
// client writes them with a trailing "Z" and reads only their first 19 characters, so fractions
// and zone suffixes are ignored. Local texts use the device's time zone. A text for a time
// outside the years a Date holds (about 1678 to 2261) reads as none, like a malformed one.
//
// The readers may be called on any thread; each thread keeps its own parsers.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/BoundedMemo.h"
#include "foundation/Clock.h"

namespace quelto {

class IOS8601 {
public:
    // Local texts an owner keeps for itself, under everything they depend on (see below).
    using LocalTexts = BoundedMemo<std::string, std::string>;

    // "2015-03-20T08:05:09Z"
    static std::string toIOS8601String(Date date);
    // Local "yyyy-MM-dd".
    static std::string toIOS8601DateString(Date date);

    // None when the text does not match the whole pattern.
    static std::optional<Date> dateFromISO8601(std::optional<std::string_view> text);
    // "T23:00:00Z": a date carrying that time of day in UTC.
    static std::optional<Date> qvDateFromISO8601(std::optional<std::string_view> text);
    // The local midnight of "yyyy-MM-dd", after dropping one trailing "Z".
    static std::optional<Date> shortdateFromISO8601(std::optional<std::string_view> text);

    // Local "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd" and "HH:mm".
    static std::string stringFromDate(Date date);
    static std::string stringWithoutSecondFromDate(Date date);
    // The same, looked for in `kept` instead of the recent texts all callers share: an owner
    // whose texts are shown again only after many others (a post in a long feed: its row
    // height, then its cell) keeps its own, so the others cannot push them out.
    static std::string stringWithoutSecondFromDate(Date date, LocalTexts& kept);
    static std::string dateStringFromDate(Date date);
    static std::string timeStringFromDate(Date date);
};

}  // namespace quelto
