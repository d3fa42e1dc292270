#pragma once
// A notice the app schedules with the system for later: when, what it says, its sound and the
// badge it sets, and what the app attaches to it.

#include <map>
#include <optional>
#include <string>

#include "foundation/Clock.h"

namespace quelto {

struct UILocalNotification {
    std::optional<Date> fireDate;
    std::string alertBody;
    std::string alertAction;
    std::optional<std::string> soundName;
    int applicationIconBadgeNumber = 0;
    std::map<std::string, std::string> userInfo;
};

}  // namespace quelto
