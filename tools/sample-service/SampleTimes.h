#pragma once
// The sample service's times: wire times in UTC ("yyyy-MM-ddTHH:mm:ss") and the data sets'
// relative times ("@now+2d", "@now-3h", "@now-1d2h30m"), taken from the service's start.

#include <chrono>
#include <ctime>
#include <regex>
#include <stdexcept>
#include <string>

namespace quelto::sample {

inline std::string wireTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    return buffer;
}

// "@now+1d2h", "@now-30m": the start moved by the terms, as a wire time; other texts as they
// are. Throws std::runtime_error for a relative time it cannot read.
inline std::string resolveTime(const std::string& value, std::chrono::system_clock::time_point now) {
    if (!value.starts_with("@now")) {
        return value;
    }
    static const std::regex kTerm(R"(([+-]?)(\d{1,4})([mhd]))");
    std::chrono::seconds offset{0};
    int sign = 1;
    const std::string terms = value.substr(4);
    std::size_t matched = 0;
    for (auto term = std::sregex_iterator(terms.begin(), terms.end(), kTerm); term != std::sregex_iterator(); ++term) {
        if ((*term)[1].length() > 0) {
            sign = (*term)[1] == "-" ? -1 : 1;
        }
        const long amount = std::stol((*term)[2].str());
        const char unit = (*term)[3].str()[0];
        const long unitSeconds = unit == 'm' ? 60 : unit == 'h' ? 3600 : 86400;
        offset += std::chrono::seconds(sign * amount * unitSeconds);
        matched += static_cast<std::size_t>(term->length());
    }
    if (matched != terms.size() || terms.empty()) {
        throw std::runtime_error("sample service: cannot read the time " + value);
    }
    return wireTime(now + offset);
}

inline std::string nowText() { return wireTime(std::chrono::system_clock::now()); }

}  // namespace quelto::sample
