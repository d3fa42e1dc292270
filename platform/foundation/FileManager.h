#pragma once
// File helpers the platform gives an app.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

class FileManager {
public:
    // Writes to a temporary file beside `path`, flushes it and renames it over `path`, so a
    // crash leaves either the old file or the new one, never half of one. A successful write
    // also removes the temporary files that writers which were killed left beside `path`.
    static bool writeAtomically(const std::filesystem::path& path, std::string_view contents);
    // The same in two steps, for a file written bit by bit: a new name beside `path` to write
    // it under, then the move that flushes it and renames it over `path` (removing it when
    // that fails).
    static std::filesystem::path temporaryPathFor(const std::filesystem::path& path);
    static bool moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& path);
    static std::optional<std::string> readFile(const std::filesystem::path& path);
};

}  // namespace quelto
