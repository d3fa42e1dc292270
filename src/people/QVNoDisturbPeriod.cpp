/*
 * Converts a no-disturb period between its text and two times of day. Reading splits at the first
 * hyphen, then each half at its first colon, and checks every number's length and range; one bad
 * field makes the whole result none. Writing leaves out the hour's leading zero, which reading
 * accepts either way.
 */
#include "people/QVNoDisturbPeriod.h"

#include <charconv>
#include <cstdio>

namespace quelto {

namespace {

// One or two decimal digits, nothing else, at most `largest`.
std::optional<int> smallNumber(std::string_view digits, int largest) {
    int value = 0;
    // from_chars would take a minus sign, and "-5" would then pass the upper limit, so the first
    // character must be a digit.
    if (digits.empty() || digits.size() > 2 || digits.front() < '0' || digits.front() > '9') {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Stopping before the end means a stray character, as in "1x".
    if (error != std::errc() || end != digits.data() + digits.size() || value > largest) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<QVNoDisturbPeriod::TimeOfDay> QVNoDisturbPeriod::readTimeOfDay(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> hour = smallNumber(text.substr(0, colon), 23);
    const std::optional<int> minute = smallNumber(text.substr(colon + 1), 59);
    if (!hour || !minute) {
        return std::nullopt;
    }
    return TimeOfDay{*hour, *minute};
}

std::optional<QVNoDisturbPeriod> QVNoDisturbPeriod::read(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<TimeOfDay> start = readTimeOfDay(text.substr(0, dash));
    const std::optional<TimeOfDay> end = readTimeOfDay(text.substr(dash + 1));
    if (!start || !end) {
        return std::nullopt;
    }
    return QVNoDisturbPeriod{*start, *end};
}

std::string QVNoDisturbPeriod::text() const {
    char written[32];
    // Start 23:00 and end 8:05 give "23:00-8:05".
    std::snprintf(written, sizeof written, "%d:%02d-%d:%02d", start.hour, start.minute, end.hour, end.minute);
    return written;
}

}  // namespace quelto
