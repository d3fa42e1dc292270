#include "foundation/NSCalendar.h"

#include <chrono>
#include <ctime>

namespace quelto {

namespace {

// `date` moved by `days` calendar days in the device's time zone, keeping the time of day.
Date addDays(Date date, long days) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_mday += static_cast<int>(days);
    local.tm_isdst = -1;
    const Date whole = std::chrono::system_clock::from_time_t(seconds);
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) + (date - whole);
}

NSDateComponents forwardDifference(Date from, Date to) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    // A guess from elapsed time, corrected for days that are not 24 hours long.
    long days = static_cast<long>(duration_cast<seconds>(to - from).count() / 86400);
    while (days > 0 && addDays(from, days) > to) {
        --days;
    }
    while (addDays(from, days + 1) <= to) {
        ++days;
    }
    const long long rest = duration_cast<seconds>(to - addDays(from, days)).count();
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
    return NSDateComponents{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                            local.tm_hour,        local.tm_min,     local.tm_sec};
}

NSDateComponents NSCalendar::componentsFromDateToDate(Date from, Date to) {
    if (to >= from) {
        return forwardDifference(from, to);
    }
    NSDateComponents difference = forwardDifference(to, from);
    difference.day = -difference.day;
    difference.hour = -difference.hour;
    difference.minute = -difference.minute;
    difference.second = -difference.second;
    return difference;
}

}  // namespace quelto
