/*
 * Sets and reads ICU's process-wide default time zone, with an atomic count of the changes made
 * through here.
 */
#include "foundation/TimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <atomic>

namespace quelto {

namespace {

std::atomic<std::uint64_t> g_deviceTimeZoneChanges{0};

}  // namespace

void TimeZone::setDeviceTimeZone(const std::string& olsonName) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(olsonName)));
    // Counted after the new zone is in place, so whoever sees the new count also finds the new
    // zone.
    ++g_deviceTimeZoneChanges;
}

std::uint64_t TimeZone::deviceTimeZoneChanges() {
    return g_deviceTimeZoneChanges.load();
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
