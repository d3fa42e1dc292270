#pragma once
// The no-disturb period as the signed-in user keeps it (`QVUser::noDisturbDateStr`): start and
// end in local time, joined by a hyphen, each hours without a leading zero, a colon and two-digit
// minutes ("23:00-8:00", "9:05-18:30"). The people manager writes it; the settings screens and the
// chat manager read it back, with or without the leading zero.

#include <optional>
#include <string>
#include <string_view>

namespace quelto {

class QVNoDisturbPeriod {
public:
    struct TimeOfDay {
        int hour = 0;
        int minute = 0;
        bool operator==(const TimeOfDay&) const = default;
    };

    // What the user keeps while the service has no period of its own.
    static constexpr const char* kDefaultText = "23:00-08:00";

    // "7:05" or "07:05", each field one or two digits and in range; none for anything else.
    static std::optional<TimeOfDay> readTimeOfDay(std::string_view text);
    // "23:00-8:00"; none unless both ends read.
    static std::optional<QVNoDisturbPeriod> read(std::string_view text);

    std::string text() const;

    TimeOfDay start;
    TimeOfDay end;
};

}  // namespace quelto
