#pragma once
// The app's bundle: where its resources are and what version it is.

#include <cstdint>
#include <filesystem>
#include <string>

namespace quelto {

class Bundle {
public:
    // The folder of strings, pictures and sample settings. Defaults to the source tree's
    // resources/ folder; the app or a test may point it elsewhere.
    static std::filesystem::path resourcePath();
    static void setResourcePath(std::filesystem::path path);
    // Moves on each time the folder is set, so one who keeps what it read there knows when to
    // look at the folder again. Any thread.
    static std::uint64_t resourcePathChanges();

    // "CFBundleShortVersionString": the version users see, such as "2.3.0".
    static std::string shortVersionString();
};

}  // namespace quelto
