#pragma once
// Where the sample service keeps what changed while it ran (sign-ups, passwords, profiles,
// uploads, chat queues, likes, comments, notices and the like), so that the next run goes on
// where this one stopped: scripts/run gives it a folder in the app's home, which keeps its
// sign-in across runs. The state is one JSON file in the folder ("state.json"), the uploaded
// files sit beside it ("uploads/"). Addresses on the service's own origin are kept with the
// mark "{origin}" in its place, since the next run may listen on another port.
//
// The instant the data set's relative times ("@now-2h") are taken from is kept beside it
// ("start.json") from the first run on, so those times stay where the first run put them, as
// do the times of what people did.
//
// A thread of its own writes the state when it changed, at most every kSavePeriod, and once
// more when the object goes. A state file that cannot be read, or is of another version, is
// left aside: the service starts from its data set. Any thread.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace quelto {

class SampleStateFile {
public:
    static constexpr std::chrono::milliseconds kSavePeriod{500};
    static constexpr int kVersion = 1;

    // The start the folder keeps, else `now`, which it keeps from then on; before the service's
    // areas read their data sets.
    static std::chrono::system_clock::time_point dataSetStart(const std::filesystem::path& folder,
                                                              std::chrono::system_clock::time_point now);

    SampleStateFile(std::filesystem::path folder, std::string origin);
    // Stops the saving and saves once more.
    ~SampleStateFile();
    SampleStateFile(const SampleStateFile&) = delete;
    SampleStateFile& operator=(const SampleStateFile&) = delete;

    // The state the last run saved, its addresses on this run's origin; null when there is none.
    nlohmann::json load() const;
    // Starts saving what `state` gives (an object) whenever it changed.
    void startSaving(std::function<nlohmann::json()> state);
    // Where uploaded files go (made when missing).
    std::filesystem::path uploadsFolder() const;

private:
    void runSaver();
    // Writes the state if it differs from what was written last; on the saver's thread or at the end.
    void saveIfChanged();

    const std::filesystem::path folder_;
    const std::string origin_;
    std::function<nlohmann::json()> state_;
    std::string written_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread saver_;
};

}  // namespace quelto
