#include "foundation/AppHome.h"

#include <cstdlib>

namespace quelto {

AppHome::AppHome(std::filesystem::path root) : root_(std::move(root)) {
    for (const auto& folder : {documents(), preferences(), logs(), tmp()}) {
        std::filesystem::create_directories(folder);
    }
}

std::filesystem::path AppHome::chooseRoot(
    const std::optional<std::filesystem::path>& commandLine) {
    if (commandLine && !commandLine->empty()) {
        return *commandLine;
    }
    if (const char* home = std::getenv("QUELTO_HOME"); home && *home) {
        return home;
    }
    const char* userHome = std::getenv("HOME");
    return std::filesystem::path(userHome && *userHome ? userHome : ".") / ".local" / "share" /
           "quelto";
}

}  // namespace quelto
