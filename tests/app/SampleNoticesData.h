#pragma once
// A copy of the sample data set whose new likes and comments arrive as a test needs: the first
// after `firstAfter`, then one every `every` (zero: none arrive).

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "support/TempDir.h"

namespace quelto::testing {

struct SampleNoticesData {
    SampleNoticesData(std::chrono::milliseconds firstAfter, std::chrono::milliseconds every) {
        const std::filesystem::path source = std::filesystem::path(QUELTO_SAMPLE_DATA).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            if (entry.path().extension() == ".json") {
                std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
            }
        }
        const std::filesystem::path notices = folder.path() / "sample-notices.json";
        nlohmann::json data = parseJsonText(FileManager::readFile(notices).value_or(""));
        data["first_after_ms"] = firstAfter.count();
        data["every_ms"] = every.count();
        FileManager::writeAtomically(notices, jsonText(data));
    }

    std::filesystem::path dataFile() const { return folder.path() / "sample-data.json"; }

    TempDir folder;
};

}  // namespace quelto::testing
