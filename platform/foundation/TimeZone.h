#pragma once
// The device's time zone, in which screens show local times. It follows the TZ environment
// variable until set; tests set it explicitly.

#include <string>

namespace quelto {

class TimeZone {
public:
    // An Olson name such as "Asia/Shanghai".
    static void setDeviceTimeZone(const std::string& olsonName);
    static std::string deviceTimeZone();
};

}  // namespace quelto
