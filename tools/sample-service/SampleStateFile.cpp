/*
 * Keeps the service's state in a folder as one whole file plus a journal of the changes made since
 * it was written. load reads the file and applies the journal lines numbered above it, putting
 * both aside when they do not fit. startSaving must come after it, since its first fold writes
 * over the file; it then starts a thread that commits at intervals. A commit collects the places
 * the areas named, asks for their present values and appends them as one numbered line, and a
 * journal grown too long is folded into a new whole file. saving_ covers the journal and the
 * numbering, mutex_ only the stop flag.
 */
#include "sample-service/SampleStateFile.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SamplePages.h"

namespace quelto {

namespace {

using nlohmann::json;

// setAside moves the state and its journal away but leaves the start file, so a damaged state does
// not shift the data set's start.
constexpr const char* kStateFile = "state.json";
constexpr const char* kJournalFile = "state.journal";
constexpr const char* kStartFile = "start.json";

// Sign-ups' password digests and tokens are kept there: for its owner only.
void makeOwnFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // Errors are dropped here; in this file the callers write into the folder next and report or
    // return that failure. The permissions are set each time, also on a folder that was there
    // before.
    std::filesystem::create_directories(folder, error);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
}

// The start a start file holds, in whole seconds since 1970; none when it holds none that
// could have been (one after `now` came from a clock that has since been set back).
std::optional<std::chrono::system_clock::time_point> keptStart(const std::filesystem::path& file,
                                                               std::chrono::system_clock::time_point now) {
    const std::optional<std::string> text = FileManager::readFile(file);
    const json kept = text ? parseJsonText(*text) : json();
    const json seconds = kept.is_object() ? kept.value("start_seconds", json()) : json();
    const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // An unsigned number beyond the range of long long turns negative when converted, so the test
    // for less than 0 refuses it too.
    if (!seconds.is_number_integer() || seconds.get<long long>() < 0 || seconds.get<long long>() > nowSeconds) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds.get<long long>()));
}

// `value` with every address on `origin` written with the origin mark instead.
void markOrigin(json& value, const std::string& origin) {
    // The counterpart of resolveOrigin in load: the port can differ at the next start, so stored
    // addresses must not hold this run's. Only values are rewritten, not the keys of objects. The
    // origin must not be empty, because find would then match at every position and the loop would
    // not end.
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        for (std::size_t at = text.find(origin); at != std::string::npos; at = text.find(origin, at)) {
            text.replace(at, origin.size(), SamplePages::kOriginMark);
            // Going on behind the mark keeps the search from looking into text it has just put in.
            at += std::char_traits<char>::length(SamplePages::kOriginMark);
        }
        value = std::move(text);
    } else if (value.is_structured()) {
        for (json& item : value) {
            markOrigin(item, origin);
        }
    }
}

// What kind of value a state holds somewhere, as a message names it.
const char* kindOf(const json& value) {
    if (value.is_number()) {
        return "a number";
    }
    if (value.is_string()) {
        return "a text";
    }
    if (value.is_boolean()) {
        return "true or false";
    }
    if (value.is_array()) {
        return "a list";
    }
    return value.is_object() ? "an object" : "null";
}

// Joins the steps for messages: "changed_settings" and "7" give "changed_settings.7", and an empty
// path gives an empty text.
std::string dotted(const std::vector<std::string>& path) {
    std::string text;
    for (const std::string& step : path) {
        text += (text.empty() ? "" : ".") + step;
    }
    return text;
}

// Walks the members of the fresh state and returns the first one whose kept value is of another
// kind. A null in the fresh state accepts whatever was kept there, and members found on one side
// only are no misfit. `path` holds the steps down to the value in hand, so each step is taken off
// again once its value fits.
std::optional<SampleStateFile::Misfit> misfitAt(const json& kept, const json& fresh, std::vector<std::string>& path) {
    if (fresh.is_null()) {
        return std::nullopt;
    }
    // The left side is made a std::string so that texts are compared, not pointers. Whole and
    // fractional numbers share one name and therefore fit each other.
    if (std::string(kindOf(kept)) != kindOf(fresh)) {
        return SampleStateFile::Misfit{path,
                                       dotted(path) + " is " + kindOf(kept) + " where " + kindOf(fresh) + " belongs"};
    }
    // Lists are compared as lists only; their items are not looked into.
    if (!fresh.is_object()) {
        return std::nullopt;
    }
    for (const auto& [key, value] : fresh.items()) {
        if (kept.contains(key)) {
            path.push_back(key);
            if (std::optional<SampleStateFile::Misfit> problem = misfitAt(kept[key], value, path)) {
                return problem;
            }
            path.pop_back();
        }
    }
    return std::nullopt;
}

// A sequence number as a state or a journal line holds it: a whole number from 0 below the limit,
// every number a change may have been given; none for anything else.
std::optional<long long> sequenceOf(const json& value) {
    constexpr long long kLastTakenUp = SampleStateFile::kSequenceLimit - 1;
    // The unsigned form is tested first and compared as unsigned, since a number beyond long long
    // would turn negative when read as signed and slip under the limit.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(kLastTakenUp) ? std::optional(static_cast<long long>(number))
                                                                  : std::nullopt;
    }
    if (value.is_number_integer() && value.get<long long>() >= 0) {
        return value.get<long long>() <= kLastTakenUp ? std::optional(value.get<long long>()) : std::nullopt;
    }
    return std::nullopt;
}

// Why a sequence number is refused.
std::string refusedSequence(const json& value) {
    // Tells a whole number that is too large from a value that is no sequence number; -1 gets the
    // second message, with "a number" as its kind.
    const bool whole = value.is_number_integer() && (value.is_number_unsigned() || value.get<long long>() >= 0);
    return whole ? "holds sequence number " + value.dump() + ", from which no change can be numbered"
                 : "holds no sequence number (" + std::string(kindOf(value)) + ")";
}

// The path of a journaled change ({"at": [...]}), or none when it is not a list of texts.
std::optional<std::vector<std::string>> pathOf(const json& change) {
    const json at = change.is_object() ? change.value("at", json()) : json();
    // An empty list is refused because applyChange takes the last step of the path and counts its
    // steps less one.
    if (!at.is_array() || at.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> path;
    for (const json& step : at) {
        if (!step.is_string()) {
            return std::nullopt;
        }
        path.push_back(step.get<std::string>());
    }
    return path;
}

// Makes one journaled change on `state`: the member at its path set to its value (or removed
// without one), or the item of the list there whose key it names (replaced, added first or
// last, or removed). Objects on the way are made where none is, but not for a removal. What is
// wrong with it, when it does not fit the state.
std::optional<std::string> applyChange(json& state, const json& change, const std::vector<std::string>& path) {
    const json where = change.value("where", json());
    const json first = change.value("first", json(false));
    // "where" holds exactly one member, the key to look for and the value it must have, as in
    // {"id": 5}.
    if ((!where.is_null() && (!where.is_object() || where.size() != 1)) || !first.is_boolean()) {
        return "its \"where\" or \"first\" is of the wrong kind";
    }
    // A missing "value" means removal; a "value" of null is a value and is stored.
    const bool removal = !change.contains("value");
    // Without "where" the walk stops one step early, at the object that holds the member:
    // "changed_settings" for the path changed_settings.7. With "where" all steps are walked,
    // because the path itself leads to the list.
    const std::size_t steps = where.is_null() ? path.size() - 1 : path.size();
    json* node = &state;
    for (std::size_t step = 0; step < steps; ++step) {
        if (node->is_null() && !removal) {
            *node = json::object();
        }
        // A null gets past this test only for a removal, and the next test then ends that, as a
        // null contains no member.
        if (!node->is_object() && !node->is_null()) {
            return "it changes " + dotted(path) + " where no object is";
        }
        if (removal && !node->contains(path[step])) {
            return std::nullopt;
        }
        // For a missing member this adds a null, which the next round or the code after the loop
        // turns into an object or a list.
        node = &(*node)[path[step]];
    }
    if (where.is_null()) {
        if (node->is_null()) {
            *node = json::object();
        }
        if (!node->is_object()) {
            return "it changes " + dotted(path) + " where no object is";
        }
        if (removal) {
            node->erase(path.back());
        } else {
            (*node)[path.back()] = change["value"];
        }
        return std::nullopt;
    }
    if (node->is_null()) {
        *node = json::array();
    }
    if (!node->is_array()) {
        return "it changes an item of " + dotted(path) + " where no list is";
    }
    const std::string key = where.begin().key();
    const json& id = where.begin().value();
    // Takes the first item that matches; items that are not objects or lack the key are passed
    // over. A list is expected to hold one item for each such value, since later matches stay
    // untouched.
    const auto item = std::find_if(node->begin(), node->end(), [&](const json& candidate) {
        return candidate.is_object() && candidate.contains(key) && candidate[key] == id;
    });
    if (removal) {
        if (item != node->end()) {
            node->erase(item);
        }
    } else if (item != node->end()) {
        *item = change["value"];
    } else {
        // "first" counts only for an item not in the list yet; a replaced one keeps its position.
        node->insert(first.get<bool>() ? node->begin() : node->end(), change["value"]);
    }
    return std::nullopt;
}

// "<file>.damaged-<local date and time>", with a number after it when that is taken.
std::filesystem::path asideName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = file.string() + ".damaged-" + stamp;
    // Starts at 2 because the name without a number counts as the first, so two files put aside
    // within one second end in the stamp alone and in "-2".
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = file.string() + ".damaged-" + stamp + "-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

std::optional<SampleStateFile::Misfit> SampleStateFile::misfit(const json& kept, const json& fresh) {
    if (!kept.is_object() || !fresh.is_object()) {
        // The empty path says that the state as a whole is of the wrong kind, not one of its
        // members.
        return Misfit{{}, std::string("the state is ") + kindOf(kept) + " where an object belongs"};
    }
    std::vector<std::string> path;
    return misfitAt(kept, fresh, path);
}

std::chrono::system_clock::time_point SampleStateFile::dataSetStart(const std::filesystem::path& folder,
                                                                   std::chrono::system_clock::time_point now) {
    const std::filesystem::path file = folder / kStartFile;
    if (const std::optional<std::chrono::system_clock::time_point> kept = keptStart(file, now)) {
        return *kept;
    }
    // Cut to whole seconds because the file holds no more, so this run uses the very start the
    // next one reads back.
    const auto start = std::chrono::floor<std::chrono::seconds>(now);
    makeOwnFolder(folder);
    // A failed write is only reported: this run goes on with its start, and the next one chooses
    // its own.
    if (!FileManager::writeAtomically(file, jsonText(json{{"start_seconds", start.time_since_epoch().count()}}))) {
        std::cerr << "sample service: cannot write " << file.string() << std::endl;
    }
    return start;
}

SampleStateFile::SampleStateFile(std::filesystem::path folder, std::string origin)
    : folder_(std::move(folder)), origin_(std::move(origin)) {}

SampleStateFile::~SampleStateFile() {
    {
        // Set under the mutex so that the saver cannot miss it between testing the flag and
        // beginning to wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    // The thread exists only once startSaving has run, so without that nothing is written here.
    if (saver_.joinable()) {
        // Joined before saving_ is taken: the saver's commit needs that lock, and holding it here
        // would leave both waiting. The fold below still calls the state function and the areas'
        // change lists, so what they refer to must be alive until this destructor ends.
        saver_.join();
        std::lock_guard saving(saving_);
        // Journaled at least, when it cannot be written whole.
        if (!foldLocked()) {
            commitLocked();
        }
    }
}

std::filesystem::path SampleStateFile::file() const { return folder_ / kStateFile; }

json SampleStateFile::load() {
    journaled_.clear();
    const std::optional<std::string> text = FileManager::readFile(file());
    // Without a state file the journal is not read either, because its changes build on a state
    // that is not there. The null tells the caller that nothing was kept.
    if (!text) {
        return json();
    }
    json state = parseJsonText(*text);
    if (state.is_discarded()) {
        setAside(file().string() + " (" + std::to_string(text->size()) + " bytes) is " + whyNotJson(*text));
        return json();
    }
    // A state without a number counts as 0, so lines numbered from 1 on are applied to it.
    const json sequence = state.is_object() ? state.value("sequence", json(0)) : json();
    if (!state.is_object() || state.value("version", json()) != kVersion || !sequence.is_number_integer()) {
        setAside(file().string() + " is no state of version " + std::to_string(kVersion) + " with a sequence number");
        return json();
    }
    if (!sequenceOf(sequence)) {
        setAside(file().string() + " " + refusedSequence(sequence));
        return json();
    }
    const std::filesystem::path journalFile = folder_ / kJournalFile;
    const SampleJournal::Contents journal = SampleJournal::read(journalFile);
    // Damage in the journal sets the whole state aside, whereas a last line cut short is left out
    // further down and the rest is used.
    if (journal.damage) {
        setAside(journalFile.string() + ": " + *journal.damage);
        return json();
    }
    long long last = *sequenceOf(sequence);
    for (std::size_t line = 0; line < journal.changes.size(); ++line) {
        const std::string where = journalFile.string() + ": line " + std::to_string(line + 1);
        const json& change = journal.changes[line];
        const json number = change.is_object() ? change.value("sequence", json()) : json();
        const json areas = change.is_object() ? change.value("areas", json()) : json();
        const json changes = change.is_object() ? change.value("changes", json()) : json();
        if (!number.is_number_integer() || (!areas.is_object() && !changes.is_array())) {
            setAside(where + " is no change of the state");
            return json();
        }
        if (!sequenceOf(number)) {
            setAside(where + " " + refusedSequence(number));
            return json();
        }
        // A fold stopped before it emptied the journal left changes the state file holds.
        if (*sequenceOf(number) <= last) {
            continue;
        }
        last = *sequenceOf(number);
        // An older run's line: whole areas.
        if (areas.is_object()) {
            for (const auto& [area, value] : areas.items()) {
                state[area] = value;
                journaled_.emplace_back(std::vector<std::string>{area}, line + 1);
            }
        }
        for (const json& one : changes.is_array() ? changes : json::array()) {
            const std::optional<std::vector<std::string>> path = pathOf(one);
            const std::optional<std::string> problem =
                path ? applyChange(state, one, *path) : std::optional<std::string>("a change has no path");
            // Earlier changes may already be applied here, but only to the local state, which is
            // dropped.
            if (problem) {
                setAside(where + " does not fit the state: " + *problem);
                return json();
            }
            // Remembered in the order of the journal, which originOf reads backwards, with lines
            // counted from 1.
            journaled_.emplace_back(*path, line + 1);
        }
    }
    if (journal.cutShort) {
        std::cerr << "sample service: " << journalFile.string()
                  << " ends in a change cut short, never answered; it is left out" << std::endl;
    }
    // Numbering goes on from the last line taken up; a lower number would make the next load pass
    // over new changes as already held.
    sequence_ = last;
    // These two describe the file, not an area, and foldLocked writes them anew.
    state.erase("version");
    state.erase("sequence");
    SamplePages::resolveOrigin(state, origin_);
    return state;
}

// Says where a loaded value came from, for messages. Looking from the newest change back, one at
// the path or above it set the value, so its line is named. One below it changed only a part:
// asked for a.b, a change at a.b.c yields the state file "with the changes of" the journal.
std::string SampleStateFile::originOf(const std::vector<std::string>& path) const {
    const auto startsWith = [](const std::vector<std::string>& whole, const std::vector<std::string>& part) {
        // The size test comes first, since std::equal would otherwise read past the end of the
        // shorter path.
        return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
    };
    bool within = false;
    for (auto change = journaled_.rbegin(); change != journaled_.rend(); ++change) {
        if (startsWith(path, change->first)) {
            return (folder_ / kJournalFile).string() + ": line " + std::to_string(change->second);
        }
        within = within || startsWith(change->first, path);
    }
    return file().string() + (within ? " with the changes of " + (folder_ / kJournalFile).string() : "");
}

void SampleStateFile::setAside(const std::string& problem) {
    std::string kept;
    // Both files go, since the journal's changes mean nothing without the state they were made on.
    for (const char* name : {kStateFile, kJournalFile}) {
        const std::filesystem::path from = folder_ / name;
        std::error_code error;
        // An empty journal holds nothing to keep.
        const bool emptyJournal =
            std::string_view(name) == kJournalFile && std::filesystem::file_size(from, error) == 0;
        if (!std::filesystem::exists(from) || emptyJournal) {
            continue;
        }
        const std::filesystem::path to = asideName(from);
        std::filesystem::rename(from, to, error);
        if (error) {
            // Written over it would be lost: better no service than that.
            throw std::runtime_error("sample service: " + problem + "; it cannot be put aside as " + to.string() +
                                     " (" + error.message() + ")");
        }
        kept += (kept.empty() ? "" : " and ") + to.string();
    }
    std::cerr << "sample service: " << problem << ". The state is kept aside as " << kept
              << "; the service starts from its data set" << std::endl;
}

void SampleStateFile::startSaving(std::function<json()> state, std::vector<Area> areas) {
    state_ = std::move(state);
    areas_ = std::move(areas);
    // The areas start to record before the first fold, so a change made while that fold is built
    // is named and journaled afterwards.
    for (const Area& area : areas_) {
        area.changes->startKeeping();
    }
    {
        std::lock_guard saving(saving_);
        // Writes what was loaded, journaled changes included, as a new whole file and opens the
        // journal. commitLocked has nothing to append to until this has worked once.
        if (!foldLocked()) {
            std::cerr << "sample service: cannot write " << file().string() << "; changes are not kept" << std::endl;
        }
    }
    // Started last because the thread uses state_, areas_ and the journal set up above.
    saver_ = std::thread([this] { runSaver(); });
}

// Takes saving_ for callers that do not hold it; the methods ending in Locked expect it held. An
// area's functions may take a lock of their own, as SampleSettings::savedAt does, so a caller must
// hold none of those here.
bool SampleStateFile::commit() {
    std::lock_guard saving(saving_);
    return commitLocked();
}

std::filesystem::path SampleStateFile::uploadsFolder() const {
    const std::filesystem::path uploads = folder_ / "uploads";
    std::error_code error;
    std::filesystem::create_directories(uploads, error);
    // The path is returned even when the folder could not be made.
    return uploads;
}

void SampleStateFile::runSaver() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Wakes early only for the stop flag, and then leaves without a commit, because the
        // destructor does the last write.
        stopped_.wait_for(lock, kSavePeriod, [this] { return stopping_; });
        if (stopping_) {
            break;
        }
        // Released during the commit so that the destructor can set the flag without waiting for a
        // write to end.
        lock.unlock();
        commit();
        lock.lock();
    }
}

// Gives one list for each area, in the order of areas_, which giveBack and commitLocked rely on.
// What is taken must be written or given back, or the change is lost to the journal.
std::vector<std::vector<json>> SampleStateFile::takePlaces() {
    std::vector<std::vector<json>> places;
    for (const Area& area : areas_) {
        places.push_back(area.changes->take());
    }
    return places;
}

void SampleStateFile::giveBack(std::vector<std::vector<json>> places) {
    for (std::size_t index = 0; index < areas_.size(); ++index) {
        areas_[index].changes->giveBack(std::move(places[index]));
    }
}

bool SampleStateFile::commitLocked() {
    std::vector<std::vector<json>> places = takePlaces();
    json changes = json::array();
    for (std::size_t index = 0; index < areas_.size(); ++index) {
        const Area& area = areas_[index];
        for (const json& place : places[index]) {
            // A copy, because the place itself must go back unaltered when the append fails.
            json change = place;
            if (!area.name.empty()) {
                // An area names places from its own root, so its name goes in front: "feedback" in
                // an area named "settings" becomes settings.feedback. An area without a name lies
                // at the top of the state.
                change["at"].insert(change["at"].begin(), area.name);
            }
            // The value is read now, not when the change was named, so several changes of one
            // place end in the latest value. When there is none, the change goes out without
            // "value", which applyChange reads as a removal.
            if (std::optional<json> value = area.valueAt(place)) {
                markOrigin(*value, origin_);
                change["value"] = std::move(*value);
            }
            changes.push_back(std::move(change));
        }
    }
    // Nothing changed uses up no number and writes no line.
    if (changes.empty()) {
        return true;
    }
    // Never reached by a run. The last number is one the next start takes up; no change is
    // numbered past it.
    const bool numbered = sequence_ + 1 < kSequenceLimit;
    if (!numbered || !journal_ || !journal_->append({{"sequence", sequence_ + 1}, {"changes", std::move(changes)}})) {
        // Reported once for a row of failures; an append that works clears the flag.
        if (!failing_) {
            std::cerr << "sample service: cannot write " << (folder_ / kJournalFile).string()
                      << (numbered ? "" : " (its sequence numbers are used up)") << "; what changed is not kept"
                      << std::endl;
        }
        failing_ = true;
        // Back in the areas' lists, these places are tried again by the next commit.
        giveBack(std::move(places));
        return false;
    }
    failing_ = false;
    // Raised only after the append worked, so a failed attempt leaves its number for the next.
    ++sequence_;
    if (journal_->size() > kCompactAfterBytes) {
        // The result can be ignored: the changes are in the journal already, and while the file
        // cannot be written the journal stays in use and the next commit that appends tries again.
        foldLocked();
    }
    return true;
}

bool SampleStateFile::foldLocked() {
    // Every change named before this point is in the state built now; one named while it is
    // built is journaled after it, which gives the same state.
    std::vector<std::vector<json>> places = takePlaces();
    json whole = state_();
    whole["version"] = kVersion;
    // The number of the last journaled line, so that load passes over the lines this file already
    // contains.
    whole["sequence"] = sequence_;
    markOrigin(whole, origin_);
    makeOwnFolder(folder_);
    // The file is replaced before the journal is touched. A stop between the two leaves old lines
    // behind, which their numbers rule out at the next load; the other order could lose them.
    if (!FileManager::writeAtomically(file(), jsonText(whole))) {
        giveBack(std::move(places));
        return false;
    }
    // The old journal is closed before the same file is opened again.
    journal_.reset();
    journal_.emplace(folder_ / kJournalFile);
    // False here means that the state was written whole but there is no journal to take later
    // changes.
    return journal_->isOpen();
}

}  // namespace quelto
