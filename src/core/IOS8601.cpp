#include "core/IOS8601.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/AppendNumber.h"
#include "foundation/BoundedMemo.h"
#include "foundation/TimeZone.h"

namespace quelto {

namespace {

constexpr const char* kWirePattern = "yyyy-MM-dd'T'HH:mm:ss";
constexpr const char* kTimeOfDayPattern = "'T'HH:mm:ss";
constexpr const char* kWireWriterPattern = "yyyy-MM-dd'T'HH:mm:ss'Z'";
constexpr std::size_t kWireLength = 19;
constexpr std::size_t kTimeOfDayLength = 9;

// Wire texts are read and written with fixed Gregorian, ASCII-digit rules whatever the device's
// own calendar and numbering are.
const icu::Locale& wireLocale() {
    static const icu::Locale posix("en_US_POSIX");
    return posix;
}

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const char* pattern, bool utc,
                                                     const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(pattern), locale, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    formatter->setLenient(false);
    if (utc) {
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    }
    return formatter;
}

// Each thread keeps its own reader or writer per wire pattern, made on first use. Making one
// takes a process-wide lock; using it takes none.
std::mutex g_wireFormatterCreation;

icu::SimpleDateFormat* threadFormatter(std::unique_ptr<icu::SimpleDateFormat>& slot,
                                       const char* pattern) {
    if (!slot) {
        std::lock_guard lock(g_wireFormatterCreation);
        slot = makeFormatter(pattern, true, wireLocale());
    }
    return slot.get();
}

icu::SimpleDateFormat* wireParser() {
    thread_local std::unique_ptr<icu::SimpleDateFormat> parser;
    return threadFormatter(parser, kWirePattern);
}

icu::SimpleDateFormat* timeOfDayParser() {
    thread_local std::unique_ptr<icu::SimpleDateFormat> parser;
    return threadFormatter(parser, kTimeOfDayPattern);
}

// The wire writer is fixed (UTC, POSIX locale), so each thread keeps one.
icu::SimpleDateFormat* wireWriter() {
    thread_local std::unique_ptr<icu::SimpleDateFormat> writer;
    return threadFormatter(writer, kWireWriterPattern);
}

UDate toUDate(Date date) {
    return static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// Wire sentinels such as "0001-01-01T00:00:00" lie outside what a Date holds: they read as none.
std::optional<Date> fromUDate(UDate milliseconds) {
    return dateSinceEpoch(std::chrono::duration<double, std::milli>(milliseconds));
}

std::optional<Date> parse(icu::SimpleDateFormat* parser, std::string_view text) {
    if (!parser) {
        return std::nullopt;
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    const UDate parsed = parser->parse(unicode, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) {
        return std::nullopt;
    }
    return fromUDate(parsed);
}

// The number written in `count` digits at `at`, or -1.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A feed reads and compares wire times for every row it shows, and ICU takes microseconds for
// each. Moments between these years (where ICU's calendar is the plain Gregorian one) are read
// and written here, exactly as ICU's fixed wire rules would; all others are left to ICU.
constexpr int kPlainWireFirstYear = 1900;
constexpr int kPlainWireLastYear = 2199;

// A text of exactly "dddd-dd-ddTdd:dd:dd" that names a real moment in those years, read to the
// date ICU's strict reader gives it; none for any other text, which ICU then decides on.
std::optional<Date> readPlainWireTime(std::string_view text) {
    const bool shaped = text.size() == kWireLength && text[4] == '-' && text[7] == '-' &&
                        text[10] == 'T' && text[13] == ':' && text[16] == ':';
    if (!shaped) {
        return std::nullopt;
    }
    const int yearNumber = digitsAt(text, 0, 4);
    const int monthNumber = digitsAt(text, 5, 2);
    const int dayNumber = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (yearNumber < kPlainWireFirstYear || yearNumber > kPlainWireLastYear || monthNumber < 0 ||
        dayNumber < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day day{year(yearNumber), month(static_cast<unsigned>(monthNumber)),
                             std::chrono::day(static_cast<unsigned>(dayNumber))};
    if (!day.ok()) {
        return std::nullopt;
    }
    const seconds sinceEpoch =
        sys_days(day).time_since_epoch() + hours(hour) + minutes(minute) + seconds(second);
    return fromUDate(static_cast<UDate>(duration_cast<milliseconds>(sinceEpoch).count()));
}

// The wire writer's text for a moment in those years, as ICU writes it; none for others.
std::optional<std::string> writePlainWireTime(Date date) {
    using namespace std::chrono;
    // As ICU is given it: whole milliseconds toward zero, then fields down to the second.
    const milliseconds sinceEpoch = duration_cast<milliseconds>(date.time_since_epoch());
    const sys_seconds moment{floor<seconds>(sinceEpoch)};
    const sys_days midnight = floor<days>(moment);
    const year_month_day day(midnight);
    const int yearNumber = static_cast<int>(day.year());
    if (yearNumber < kPlainWireFirstYear || yearNumber > kPlainWireLastYear) {
        return std::nullopt;
    }
    const hh_mm_ss time(moment - midnight);
    // Every field has a fixed width in these years; written by hand, as feeds ask for the
    // current time's text on every row.
    std::string text = "0000-00-00T00:00:00Z";
    const auto put = [&text](std::size_t at, std::size_t width, long number) {
        for (std::size_t digit = at + width; digit > at; number /= 10) {
            text[--digit] = static_cast<char>('0' + number % 10);
        }
    };
    put(0, 4, yearNumber);
    put(5, 2, static_cast<unsigned>(day.month()));
    put(8, 2, static_cast<unsigned>(day.day()));
    put(11, 2, time.hours().count());
    put(14, 2, time.minutes().count());
    put(17, 2, time.seconds().count());
    return text;
}

// Feeds read the same few wire times again for every row that shows them. The wire readers
// are fixed (UTC, POSIX locale), so a text always reads as the same date.
constexpr std::size_t kRememberedWireTimes = 1024;

std::optional<Date> parseWire(icu::SimpleDateFormat* (*parser)(), const char* pattern,
                              std::string_view text) {
    static BoundedMemo<std::string, std::optional<Date>> wireTimes(kRememberedWireTimes);
    std::string key(pattern);
    key += '\0';
    key += text;
    return wireTimes.get(key, [&] { return parse(parser(), text); });
}

std::string format(Date date, const icu::SimpleDateFormat* formatter) {
    if (!formatter) {
        return {};
    }
    icu::UnicodeString text;
    formatter->format(toUDate(date), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// The local forms follow the device's locale and zone, which may change: each thread keeps one
// formatter per pattern, made again for another locale and given the new zone after the
// device's zone was set.
std::string formatLocalAfresh(Date date, const char* pattern, std::uint64_t zoneChanges) {
    struct LocalFormatter {
        std::string locale;
        std::uint64_t zoneChanges = 0;
        std::unique_ptr<icu::SimpleDateFormat> formatter;
    };
    thread_local std::map<std::string, LocalFormatter, std::less<>> formatters;
    const icu::Locale& locale = icu::Locale::getDefault();
    auto found = formatters.find(std::string_view(pattern));
    if (found == formatters.end()) {
        found = formatters.emplace(pattern, LocalFormatter{}).first;
    }
    LocalFormatter& slot = found->second;
    if (!slot.formatter || slot.locale != locale.getName()) {
        slot = {locale.getName(), zoneChanges, makeFormatter(pattern, false, locale)};
    } else if (slot.zoneChanges != zoneChanges) {
        slot.formatter->adoptTimeZone(icu::TimeZone::createDefault());
        slot.zoneChanges = zoneChanges;
    }
    if (!slot.formatter) {
        return {};
    }
    return format(date, slot.formatter.get());
}

// A screen formats one moment several times as it lays out (an activity's times for its row
// height, its card's height, its row and its label): recent local texts are kept, under
// everything they depend on.
constexpr std::size_t kRememberedLocalTexts = 256;
constexpr const char* kWithoutSecondPattern = "yyyy-MM-dd HH:mm";

std::string formatLocal(Date date, const char* pattern, IOS8601::LocalTexts& localTexts) {
    // Read before the zone is taken: a change meanwhile is then seen at the next use.
    const std::uint64_t zoneChanges = TimeZone::deviceTimeZoneChanges();
    // Made in one buffer: a feed row looks its times up again and again.
    const std::string_view locale = icu::Locale::getDefault().getName();
    std::string key;
    key.reserve(std::strlen(pattern) + locale.size() + 2 * kLongestNumber + 3);
    key.append(pattern).append(1, '\0').append(locale).append(1, '\0');
    appendNumber(key, zoneChanges);
    key += '\0';
    appendNumber(key, static_cast<std::int64_t>(toUDate(date)));
    return localTexts.get(key, [&] { return formatLocalAfresh(date, pattern, zoneChanges); });
}

std::string formatLocal(Date date, const char* pattern) {
    static IOS8601::LocalTexts recentTexts(kRememberedLocalTexts);
    return formatLocal(date, pattern, recentTexts);
}

}  // namespace

std::string IOS8601::toIOS8601String(Date date) {
    if (std::optional<std::string> plain = writePlainWireTime(date)) {
        return std::move(*plain);
    }
    return format(date, wireWriter());
}

std::string IOS8601::toIOS8601DateString(Date date) { return formatLocal(date, "yyyy-MM-dd"); }

std::optional<Date> IOS8601::dateFromISO8601(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view wire = text->substr(0, kWireLength);
    if (const std::optional<Date> plain = readPlainWireTime(wire)) {
        return plain;
    }
    return parseWire(wireParser, kWirePattern, wire);
}

std::optional<Date> IOS8601::qvDateFromISO8601(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    return parseWire(timeOfDayParser, kTimeOfDayPattern, text->substr(0, kTimeOfDayLength));
}

std::optional<Date> IOS8601::shortdateFromISO8601(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    std::string_view day = *text;
    if (day.ends_with('Z')) {
        day.remove_suffix(1);
    }
    auto parser = makeFormatter("yyyy-MM-dd", false, wireLocale());
    return parse(parser.get(), day);
}

std::string IOS8601::stringFromDate(Date date) { return formatLocal(date, "yyyy-MM-dd HH:mm:ss"); }

std::string IOS8601::stringWithoutSecondFromDate(Date date) {
    return formatLocal(date, kWithoutSecondPattern);
}

std::string IOS8601::stringWithoutSecondFromDate(Date date, LocalTexts& kept) {
    return formatLocal(date, kWithoutSecondPattern, kept);
}

std::string IOS8601::dateStringFromDate(Date date) { return formatLocal(date, "yyyy-MM-dd"); }

std::string IOS8601::timeStringFromDate(Date date) { return formatLocal(date, "HH:mm"); }

}  // namespace quelto
