/*
 * Converts between moments and local calendar parts through the C library's localtime_r and
 * mktime. Differences are built on the day-shifting method, so a day there means the same clock
 * time on the next date, not 24 hours.
 */
#include "foundation/NSCalendar.h"

#include <chrono>
#include <ctime>

namespace quelto {

Date NSCalendar::dateByAddingDays(Date date, long days) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_mday += static_cast<int>(days);
    // mktime carries an overflowing day into the next month: 31 January plus 1 is day 32, which
    // becomes 1 February. The -1 makes it work out daylight saving for the new date, which keeps
    // the clock time.
    local.tm_isdst = -1;
    const Date whole = std::chrono::system_clock::from_time_t(seconds);
    // time_t holds whole seconds, so the fraction lost in the conversion is added back.
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) + (date - whole);
}

namespace {

// Needs `to` no earlier than `from`.
NSDateComponents forwardDifference(Date from, Date to) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    // A guess from elapsed time, corrected for days that are not 24 hours long.
    long days = static_cast<long>(duration_cast<seconds>(to - from).count() / 86400);
    // From noon to 11:30 the next day across a 25-hour day is 24.5 hours: the guess of 1 drops to
    // 0, and the result is 24 hours 30 minutes. So the hour can reach 24.
    while (days > 0 && NSCalendar::dateByAddingDays(from, days) > to) {
        --days;
    }
    // Noon to noon across a 23-hour day guesses 0 and is raised to 1 here.
    while (NSCalendar::dateByAddingDays(from, days + 1) <= to) {
        ++days;
    }
    const long long rest = duration_cast<seconds>(to - NSCalendar::dateByAddingDays(from, days)).count();
    NSDateComponents difference;
    difference.day = static_cast<int>(days);
    difference.hour = static_cast<int>(rest / 3600);
    difference.minute = static_cast<int>(rest % 3600 / 60);
    difference.second = static_cast<int>(rest % 60);
    return difference;
}

}  // namespace

NSDateComponents NSCalendar::components(Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0.
    return NSDateComponents{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::optional<Date> NSCalendar::dateFromComponents(const NSDateComponents& parts) {
    std::tm local{};
    local.tm_year = parts.year - 1900;
    local.tm_mon = parts.month - 1;
    local.tm_mday = parts.day;
    local.tm_hour = parts.hour;
    local.tm_min = parts.minute;
    local.tm_sec = parts.second;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // mktime carries what is out of range into the next part: such parts name no moment.
    const bool exists = seconds != static_cast<std::time_t>(-1) && local.tm_year == parts.year - 1900 &&
                        local.tm_mon == parts.month - 1 && local.tm_mday == parts.day &&
                        local.tm_hour == parts.hour && local.tm_min == parts.minute && local.tm_sec == parts.second;
    return exists ? std::optional(std::chrono::system_clock::from_time_t(seconds)) : std::nullopt;
}

NSDateComponents NSCalendar::componentsFromDateToDate(Date from, Date to) {
    if (to >= from) {
        return forwardDifference(from, to);
    }
    // Counted forward from the earlier moment and then negated, so swapping the arguments changes
    // only the signs.
    NSDateComponents difference = forwardDifference(to, from);
    difference.day = -difference.day;
    difference.hour = -difference.hour;
    difference.minute = -difference.minute;
    difference.second = -difference.second;
    return difference;
}

}  // namespace quelto
