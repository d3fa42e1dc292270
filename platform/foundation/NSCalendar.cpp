#include "foundation/NSCalendar.h"

#include <ctime>

namespace quelto {

NSDateComponents NSCalendar::components(Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    return NSDateComponents{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                            local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace quelto
