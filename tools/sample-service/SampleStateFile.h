#pragma once
// Where the sample service keeps what changed while it ran (sign-ups, passwords, profiles,
// uploads, chat queues, likes, comments, notices and the like), so that the next run goes on
// where this one stopped: scripts/run gives it a folder in the app's home, which keeps its
// sign-in across runs. The state is one JSON object of areas in the folder ("state.json") with
// a journal beside it ("state.journal", SampleJournal) of what changed since the object was last
// written whole; the uploaded files sit beside them ("uploads/"). Addresses on the service's own
// origin are kept with the mark "{origin}" in its place, since the next run may listen on
// another port.
//
// Nothing answered is lost, and what did not change costs nothing: each area names the places
// of its state a change touches (SampleChanges), and the service commits after each request
// that named one, before it answers: the commit journals those places alone, each with the
// value its area has there then, one journal line a commit ({"sequence": n, "changes": [...]},
// a change being a place with its "value", or without one where nothing is any more), so a
// kill -9 right after loses nothing. A request that changed nothing (a GET that reads) commits
// nothing. A thread of its own commits every kSavePeriod what changed without a request
// (arrivals, the sample friends' replies). The state is written whole from the areas (then the
// journal emptied) at the start, at the end and whenever the journal passes
// kCompactAfterBytes. Each journal line carries a sequence number and the state file the last
// one it holds, so a fold interrupted between its two steps reads back the same; a change
// journaled again over a state that already holds it gives the same state. Lines of an older
// run, which journaled whole areas ({"sequence": n, "areas": {...}}), are taken up too.
//
// A state file or journal that cannot be read (cut short, not JSON, of another version, a
// value of the wrong kind, a change that does not fit the state, a sequence number from which no
// change can be numbered) is never written over: both are put aside under names that say so
// ("state.json.damaged-<time>"), which file (the journal's line, for what a journal line set)
// and what is wrong are said on standard error, and the service starts from its data set.
//
// The instant the data set's relative times ("@now-2h") are taken from is kept beside it
// ("start.json") from the first run on, so those times stay where the first run put them, as
// do the times of what people did.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sample-service/SampleChanges.h"
#include "sample-service/SampleJournal.h"

namespace quelto {

class SampleStateFile {
public:
    static constexpr std::chrono::milliseconds kSavePeriod{500};
    static constexpr std::size_t kCompactAfterBytes = 4 * 1024 * 1024;
    static constexpr int kVersion = 1;
    // Sequence numbers stay below this: no run makes that many commits, and one read at the top
    // of a number's range would overflow at the next change. One rule for both ends: a change is
    // numbered only where the next load takes it up, so the last number either takes is
    // kSequenceLimit - 1 (a state there is taken up, and refuses further changes).
    static constexpr long long kSequenceLimit = 1LL << 53;

    // An area whose changes are journaled: its name in the state ("" for the state's own
    // members), the places it changed, and the value it holds at one of them (none where it
    // holds nothing), taken under its own lock.
    struct Area {
        std::string name;
        SampleChanges* changes = nullptr;
        std::function<std::optional<nlohmann::json>(const nlohmann::json& place)> valueAt;
    };

    // A value of a state read back that does not fit the state of the data set alone.
    struct Misfit {
        std::vector<std::string> at;  // its path: {"comments", "next_id"}
        std::string problem;          // "comments.next_id is a text where a number belongs"
    };

    // The start the folder keeps, else `now`, which it keeps from then on; before the service's
    // areas read their data sets.
    static std::chrono::system_clock::time_point dataSetStart(const std::filesystem::path& folder,
                                                              std::chrono::system_clock::time_point now);

    // Why `kept` (a state read back) does not fit `fresh` (the state of the data set alone):
    // the first value whose kind (number, text, object, ...) differs from the one there; none
    // when it fits.
    static std::optional<Misfit> misfit(const nlohmann::json& kept, const nlohmann::json& fresh);

    SampleStateFile(std::filesystem::path folder, std::string origin);
    // Stops the saving and writes the state whole.
    ~SampleStateFile();
    SampleStateFile(const SampleStateFile&) = delete;
    SampleStateFile& operator=(const SampleStateFile&) = delete;

    // The state the last run kept (the file with the journal's changes on it), by area, its
    // addresses on this run's origin; null when there is none, or when it cannot be read (then
    // put aside).
    nlohmann::json load();
    // The file a value of the state load() gave came from, for what is said about it: the
    // journal's line that last set the value at `path` or above it, else the state file (with
    // the journal when a line changed something within it).
    std::string originOf(const std::vector<std::string>& path) const;
    // Puts the state file and its journal aside as damaged, saying so with `problem` (which
    // names the file and what is wrong); the service starts from its data set. Before
    // startSaving.
    void setAside(const std::string& problem);
    // Writes what `state` gives (an object of areas) whole and starts committing the changes the
    // areas name.
    void startSaving(std::function<nlohmann::json()> state, std::vector<Area> areas);
    // Journals the places the areas changed since the last commit; false when they could not be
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
    // Takes every area's places, by area.
    std::vector<std::vector<nlohmann::json>> takePlaces();
    void giveBack(std::vector<std::vector<nlohmann::json>> places);

    const std::filesystem::path folder_;
    const std::string origin_;
    std::function<nlohmann::json()> state_;
    std::vector<Area> areas_;
    // What load() took from the journal: each change's path with its line.
    std::vector<std::pair<std::vector<std::string>, std::size_t>> journaled_;

    std::mutex saving_;     // one commit or fold at a time
    long long sequence_ = 0;  // of the last change journaled
    std::optional<SampleJournal> journal_;
    bool failing_ = false;  // a failed write was said; said again only after one worked

    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread saver_;
};

}  // namespace quelto
