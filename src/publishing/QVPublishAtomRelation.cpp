/*
 * Converts a stored feed's refresh time to and from text, and lays out the feed's JSON. jsonFields
 * is the table of keys; jsonTextWithPosts sends the record through toJson, then puts posts already
 * written as text in place of the list, so both must agree on the list's key. The time is written
 * as local time with its offset, and reading takes the offset off again, so it survives a change
 * of the device's time zone.
 */
#include "publishing/QVPublishAtomRelation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/JsonMapper.h"
#include "core/QVPage.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

constexpr const char* kListKey = "data";

}  // namespace

std::optional<Date> QVPublishAtomRelation::getLastRefreshDate() const {
    if (!lastRefreshDate) {
        return std::nullopt;
    }
    // Read as it was always read: every ":" taken out, then "yyyy-MM-ddTHHmmss" and the offset.
    std::string text = *lastRefreshDate;
    // With the colons gone, 09:30:00+02:00 and 09:30:00+0200 both read as 093000+0200.
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, zoneHours = 0, zoneMinutes = 0;
    char sign = 0;
    int used = 0;
    // %n stores how many characters were read and does not count in sscanf's result, hence 9 for
    // ten arguments. Comparing it with the length turns down text that goes on after the offset.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d%2d%2d%c%2d%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &sign, &zoneHours, &zoneMinutes, &used) != 9 ||
        static_cast<std::size_t>(used) != text.size() || (sign != '+' && sign != '-')) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 60 || zoneHours > 23 || zoneMinutes > 59) {
        return std::nullopt;
    }
    // Local time is ahead of UTC by the offset, so it is subtracted: 093000+0200 gives 7200
    // seconds and 07:30 UTC.
    const std::chrono::seconds offset{(zoneHours * 3600 + zoneMinutes * 60) * (sign == '-' ? -1 : 1)};
    return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
           std::chrono::seconds{second} - offset;
}

void QVPublishAtomRelation::setLastRefreshDate(Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    lastRefreshDate = std::string(text, length);
}

// The texts go in unparsed, so each must already be valid JSON. Posts A and B with a count of 2
// give {"data":[A,B],"count":2}.
std::string QVPublishAtomRelation::jsonTextWithPosts(const std::vector<std::string>& postTexts) const {
    nlohmann::json head = toJson(*this);
    head.erase(kListKey);
    std::size_t length = 0;
    for (const std::string& post : postTexts) {
        length += post.size() + 1;
    }
    std::string text;
    text.reserve(length + 64);
    text += "{\"";
    text += kListKey;
    text += "\":[";
    for (std::size_t i = 0; i < postTexts.size(); ++i) {
        text += i == 0 ? "" : ",";
        text += postTexts[i];
    }
    text += ']';
    // The other keys after the list: "{...}" without its opening brace, or just the closing one.
    const std::string rest = jsonText(head);
    text += rest.size() > 2 ? "," + rest.substr(1) : "}";
    return text;
}

const JsonFields<QVPublishAtomRelation>& QVPublishAtomRelation::jsonFields() {
    static const auto fields = JsonFields<QVPublishAtomRelation>()
                                   .required(kListKey, &QVPublishAtomRelation::data)
                                   .optional("page", &QVPublishAtomRelation::page)
                                   .optional("count", &QVPublishAtomRelation::count)
                                   .optional("lastRefreshDate", &QVPublishAtomRelation::lastRefreshDate);
    return fields;
}

}  // namespace quelto
