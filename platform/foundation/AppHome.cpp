#include "foundation/AppHome.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace quelto {

namespace {

// A home given relative to the folder the app starts in, taken as a whole path then: every path
// from data is checked against it, and a check compares whole paths.
std::filesystem::path absoluteHome(const std::filesystem::path& home) {
    return std::filesystem::absolute(home).lexically_normal();
}

}  // namespace

AppHome::AppHome(std::filesystem::path root) : root_(absoluteHome(root)) {
    for (const auto& folder : {documents(), preferences(), logs(), tmp()}) {
        std::filesystem::create_directories(folder);
    }
}

std::filesystem::path AppHome::chooseRoot(
    const std::optional<std::filesystem::path>& commandLine) {
    if (commandLine && !commandLine->empty()) {
        return absoluteHome(*commandLine);
    }
    if (const char* home = std::getenv("QUELTO_HOME"); home && *home) {
        return absoluteHome(home);
    }
    const char* userHome = std::getenv("HOME");
    return absoluteHome(std::filesystem::path(userHome && *userHome ? userHome : ".") / ".local" /
                        "share" / "quelto");
}

bool AppHome::contains(const std::filesystem::path& path) const {
    if (path.empty() || !path.is_absolute()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path home = std::filesystem::weakly_canonical(root_, error);
    if (error) {
        return false;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    const auto [homeEnd, resolvedAt] = std::mismatch(home.begin(), home.end(), resolved.begin(), resolved.end());
    return homeEnd == home.end() && resolvedAt != resolved.end();
}

}  // namespace quelto
