#pragma once
// Where the push service's MQTT broker listens, from the settings file ("push_broker").

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace quelto {

struct PushBroker {
    std::string host;
    int port = 0;
    // The CA that signed the broker's certificate; without one, the system's trusted CAs.
    std::optional<std::filesystem::path> caFile;
    // The MQTT keep-alive: the longest the connection stays silent before a ping (libmosquitto
    // takes 5 s at the least).
    std::chrono::seconds keepAlive{30};
};

}  // namespace quelto
