#pragma once
// The device's time zone, in which screens show local times. It follows the TZ environment
// variable until set; tests set it explicitly.

#include <cstdint>
#include <string>

namespace quelto {

class TimeZone {
public:
    // An Olson name such as "Asia/Shanghai".
    static void setDeviceTimeZone(const std::string& olsonName);
    static std::string deviceTimeZone();
    // Moves on each time the zone is set, so one who keeps a formatter knows when to give it
    // the new zone instead of asking for the zone at every use. Any thread.
    static std::uint64_t deviceTimeZoneChanges();
};

}  // namespace quelto
