#pragma once
// A copy of the sample data set whose new likes and comments arrive as a test needs: the first
// after `firstAfter`, then one every `every` (zero: none arrive), the data set's arrivals
// `arrivingRounds` times over (each arrives once). With `firstAlertAfter` the first new
// application to the sample user's activities comes then, and no more after it.

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "support/TempDir.h"

namespace quelto::testing {

struct SampleNoticesData {
    SampleNoticesData(std::chrono::milliseconds firstAfter, std::chrono::milliseconds every,
                      std::optional<std::chrono::milliseconds> firstAlertAfter = std::nullopt,
                      std::size_t arrivingRounds = 1) {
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
        const nlohmann::json arriving = data["arriving"];
        for (std::size_t round = 1; round < arrivingRounds; ++round) {
            data["arriving"].insert(data["arriving"].end(), arriving.begin(), arriving.end());
        }
        FileManager::writeAtomically(notices, jsonText(data));
        if (firstAlertAfter) {
            const std::filesystem::path alerts = folder.path() / "sample-alerts.json";
            nlohmann::json alertData = parseJsonText(FileManager::readFile(alerts).value_or(""));
            alertData["first_after_ms"] = firstAlertAfter->count();
            alertData["every_ms"] = std::chrono::milliseconds(std::chrono::hours(1)).count();
            FileManager::writeAtomically(alerts, jsonText(alertData));
        }
    }

    std::filesystem::path dataFile() const { return folder.path() / "sample-data.json"; }

    TempDir folder;
};

}  // namespace quelto::testing
