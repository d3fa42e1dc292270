#include "foundation/TimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace quelto {

void TimeZone::setDeviceTimeZone(const std::string& olsonName) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(olsonName)));
}

std::string TimeZone::deviceTimeZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string name;
    id.toUTF8String(name);
    return name;
}

}  // namespace quelto
