#include "core/IOS8601.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/BoundedMemo.h"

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
// formatter per pattern, made again for another locale and given the zone of the moment.
std::string formatLocal(Date date, const char* pattern) {
    struct LocalFormatter {
        std::string locale;
        std::unique_ptr<icu::SimpleDateFormat> formatter;
    };
    thread_local std::map<std::string, LocalFormatter, std::less<>> formatters;
    const icu::Locale& locale = icu::Locale::getDefault();
    LocalFormatter& slot = formatters[pattern];
    if (!slot.formatter || slot.locale != locale.getName()) {
        slot = {locale.getName(), makeFormatter(pattern, false, locale)};
    }
    if (!slot.formatter) {
        return {};
    }
    slot.formatter->adoptTimeZone(icu::TimeZone::createDefault());
    return format(date, slot.formatter.get());
}

}  // namespace

std::string IOS8601::toIOS8601String(Date date) {
    return format(date, wireWriter());
}

std::string IOS8601::toIOS8601DateString(Date date) { return formatLocal(date, "yyyy-MM-dd"); }

std::optional<Date> IOS8601::dateFromISO8601(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    return parseWire(wireParser, kWirePattern, text->substr(0, kWireLength));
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
    return formatLocal(date, "yyyy-MM-dd HH:mm");
}

std::string IOS8601::dateStringFromDate(Date date) { return formatLocal(date, "yyyy-MM-dd"); }

std::string IOS8601::timeStringFromDate(Date date) { return formatLocal(date, "HH:mm"); }

}  // namespace quelto
