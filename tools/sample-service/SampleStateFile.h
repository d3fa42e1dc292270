#pragma once
// Where the sample service keeps what changed while it ran (sign-ups, passwords, profiles,
// uploads, chat queues, likes, comments, notices and the like), so that the next run goes on
// where this one stopped: scripts/run gives it a folder in the app's home, which keeps its
// sign-in across runs. The state is one JSON object of areas in the folder ("state.json") with
// a journal beside it ("state.journal", SampleJournal) of the areas changed since the object was
// last written whole; the uploaded files sit beside them ("uploads/"). Addresses on the
// service's own origin are kept with the mark "{origin}" in its place, since the next run may
// listen on another port.
//
// Nothing answered is lost: the service commits before it answers each request, which
// journals every area that changed (a kill -9 right after loses nothing); a thread of its own
// commits every kSavePeriod what changed without a request (arrivals, the sample friends'
// replies). The journal is folded into the state file (written whole, then the journal
// emptied) at the start, at the end and whenever it passes kCompactAfterBytes. Each journal
// line carries a sequence number and the state file the last one it holds, so a fold
// interrupted between its two steps reads back the same.
//
// A state file or journal that cannot be read (cut short, not JSON, of another version, a
// value of the wrong kind) is never written over: both are put aside under names that say so
// ("state.json.damaged-<time>"), which file and what is wrong are said on standard error, and
// the service starts from its data set.
//
// The instant the data set's relative times ("@now-2h") are taken from is kept beside it
// ("start.json") from the first run on, so those times stay where the first run put them, as
// do the times of what people did.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "sample-service/SampleJournal.h"

namespace quelto {

class SampleStateFile {
public:
    static constexpr std::chrono::milliseconds kSavePeriod{500};
    static constexpr std::size_t kCompactAfterBytes = 4 * 1024 * 1024;
    static constexpr int kVersion = 1;

    // The start the folder keeps, else `now`, which it keeps from then on; before the service's
    // areas read their data sets.
    static std::chrono::system_clock::time_point dataSetStart(const std::filesystem::path& folder,
                                                              std::chrono::system_clock::time_point now);

    // Why `kept` (a state read back) does not fit `fresh` (the state of the data set alone):
    // the first value, by its path ("comments.next_id"), whose kind (number, text, object, ...)
    // differs from the one there; none when it fits.
    static std::optional<std::string> misfit(const nlohmann::json& kept, const nlohmann::json& fresh);

    SampleStateFile(std::filesystem::path folder, std::string origin);
    // Stops the saving, commits once more and folds the journal in.
    ~SampleStateFile();
    SampleStateFile(const SampleStateFile&) = delete;
    SampleStateFile& operator=(const SampleStateFile&) = delete;

    // The state the last run kept (the file with the journal's changes on it), by area, its
    // addresses on this run's origin; null when there is none, or when it cannot be read (then
    // put aside).
    nlohmann::json load();
    // Puts the state file and its journal aside as damaged, saying so with `problem` (which
    // names the file and what is wrong); the service starts from its data set. Before
    // startSaving.
    void setAside(const std::string& problem);
    // Writes what `state` gives (an object of areas) whole and starts committing its changes.
    void startSaving(std::function<nlohmann::json()> state);
    // Journals the areas that changed since the last commit; false when they could not be
    // written (the next commit tries them again). Any thread, after startSaving.
    bool commit();
    // The state file, for what is said about it.
    std::filesystem::path file() const;
    // Where uploaded files go (made when missing).
    std::filesystem::path uploadsFolder() const;

private:
    void runSaver();
    // Under saving_.
    bool commitLocked();
    bool foldLocked();

    const std::filesystem::path folder_;
    const std::string origin_;
    std::function<nlohmann::json()> state_;

    // Each commit takes a ticket; one waiting while another began after it takes that one's
    // outcome, so requests answered at once share a commit.
    std::atomic<std::uint64_t> tickets_{0};
    std::mutex saving_;  // one commit or fold at a time
    std::uint64_t committedTickets_ = 0;  // the tickets taken when the last commit began
    bool lastCommitWorked_ = true;
    nlohmann::json written_ = nlohmann::json::object();  // the areas as journaled, addresses as they are
    long long sequence_ = 0;                              // of the last change journaled
    std::optional<SampleJournal> journal_;
    bool failing_ = false;  // a failed write was said; said again only after one worked

    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread saver_;
};

}  // namespace quelto
