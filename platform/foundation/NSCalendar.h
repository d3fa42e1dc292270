#pragma once
// The device calendar: the parts of a moment in the device's time zone (24-hour clock).

#include <optional>

#include "foundation/Clock.h"

namespace quelto {

struct NSDateComponents {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class NSCalendar {
public:
    static NSDateComponents components(Date date);
    // The moment of those parts in the device's time zone; none for a day or time that does not
    // exist (the 30th of February, the 25th hour).
    static std::optional<Date> dateFromComponents(const NSDateComponents& components);
    // `date` moved by `days` calendar days, keeping the time of day.
    static Date dateByAddingDays(Date date, long days);
    // The calendar difference from `from` to `to` in whole days of the device's calendar and
    // the hours, minutes and seconds left over (year and month stay 0). Every part is negative
    // when `to` is earlier.
    static NSDateComponents componentsFromDateToDate(Date from, Date to);
};

}  // namespace quelto
