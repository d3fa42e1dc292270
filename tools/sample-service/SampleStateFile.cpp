#include "sample-service/SampleStateFile.h"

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

constexpr const char* kStateFile = "state.json";
constexpr const char* kJournalFile = "state.journal";
constexpr const char* kStartFile = "start.json";

// Sign-ups' password digests and tokens are kept there: for its owner only.
void makeOwnFolder(const std::filesystem::path& folder) {
    std::error_code error;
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
    if (!seconds.is_number_integer() || seconds.get<long long>() < 0 || seconds.get<long long>() > nowSeconds) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds.get<long long>()));
}

// `value` with every address on `origin` written with the origin mark instead.
void markOrigin(json& value, const std::string& origin) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        for (std::size_t at = text.find(origin); at != std::string::npos; at = text.find(origin, at)) {
            text.replace(at, origin.size(), SamplePages::kOriginMark);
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

std::optional<std::string> misfitAt(const json& kept, const json& fresh, const std::string& path) {
    if (fresh.is_null()) {
        return std::nullopt;
    }
    if (std::string(kindOf(kept)) != kindOf(fresh)) {
        return path + " is " + kindOf(kept) + " where " + kindOf(fresh) + " belongs";
    }
    if (!fresh.is_object()) {
        return std::nullopt;
    }
    for (const auto& [key, value] : fresh.items()) {
        if (kept.contains(key)) {
            if (std::optional<std::string> problem = misfitAt(kept[key], value, path + "." + key)) {
                return problem;
            }
        }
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
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = file.string() + ".damaged-" + stamp + "-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

std::optional<std::string> SampleStateFile::misfit(const json& kept, const json& fresh) {
    if (!kept.is_object() || !fresh.is_object()) {
        return std::string("the state is ") + kindOf(kept) + " where an object belongs";
    }
    for (const auto& [area, value] : fresh.items()) {
        if (kept.contains(area)) {
            if (std::optional<std::string> problem = misfitAt(kept[area], value, area)) {
                return problem;
            }
        }
    }
    return std::nullopt;
}

std::chrono::system_clock::time_point SampleStateFile::dataSetStart(const std::filesystem::path& folder,
                                                                   std::chrono::system_clock::time_point now) {
    const std::filesystem::path file = folder / kStartFile;
    if (const std::optional<std::chrono::system_clock::time_point> kept = keptStart(file, now)) {
        return *kept;
    }
    const auto start = std::chrono::floor<std::chrono::seconds>(now);
    makeOwnFolder(folder);
    if (!FileManager::writeAtomically(file, jsonText(json{{"start_seconds", start.time_since_epoch().count()}}))) {
        std::cerr << "sample service: cannot write " << file.string() << std::endl;
    }
    return start;
}

SampleStateFile::SampleStateFile(std::filesystem::path folder, std::string origin)
    : folder_(std::move(folder)), origin_(std::move(origin)) {}

SampleStateFile::~SampleStateFile() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (saver_.joinable()) {
        saver_.join();
        std::lock_guard saving(saving_);
        commitLocked();
        foldLocked();
    }
}

std::filesystem::path SampleStateFile::file() const { return folder_ / kStateFile; }

json SampleStateFile::load() {
    const std::optional<std::string> text = FileManager::readFile(file());
    if (!text) {
        return json();
    }
    json state = parseJsonText(*text);
    if (state.is_discarded()) {
        setAside(file().string() + " (" + std::to_string(text->size()) + " bytes) is " + whyNotJson(*text));
        return json();
    }
    const json sequence = state.is_object() ? state.value("sequence", json(0)) : json();
    if (!state.is_object() || state.value("version", json()) != kVersion || !sequence.is_number_integer()) {
        setAside(file().string() + " is no state of version " + std::to_string(kVersion) + " with a sequence number");
        return json();
    }
    const std::filesystem::path journalFile = folder_ / kJournalFile;
    const SampleJournal::Contents journal = SampleJournal::read(journalFile);
    if (journal.damage) {
        setAside(journalFile.string() + ": " + *journal.damage);
        return json();
    }
    long long last = sequence.get<long long>();
    for (std::size_t line = 0; line < journal.changes.size(); ++line) {
        const json& change = journal.changes[line];
        const json number = change.is_object() ? change.value("sequence", json()) : json();
        if (!number.is_number_integer() || !change.value("areas", json()).is_object()) {
            setAside(journalFile.string() + ": line " + std::to_string(line + 1) + " is no change of areas");
            return json();
        }
        // A fold stopped before it emptied the journal left changes the state file holds.
        if (number.get<long long>() <= last) {
            continue;
        }
        last = number.get<long long>();
        for (const auto& [area, value] : change["areas"].items()) {
            state[area] = value;
        }
    }
    if (journal.cutShort) {
        std::cerr << "sample service: " << journalFile.string()
                  << " ends in a change cut short, never answered; it is left out" << std::endl;
    }
    sequence_ = last;
    state.erase("version");
    state.erase("sequence");
    SamplePages::resolveOrigin(state, origin_);
    return state;
}

void SampleStateFile::setAside(const std::string& problem) {
    std::string kept;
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

void SampleStateFile::startSaving(std::function<json()> state) {
    state_ = std::move(state);
    {
        std::lock_guard saving(saving_);
        written_ = state_();
        if (!foldLocked()) {
            std::cerr << "sample service: cannot write " << file().string() << "; changes are not kept" << std::endl;
        }
    }
    saver_ = std::thread([this] { runSaver(); });
}

bool SampleStateFile::commit() {
    const std::uint64_t ticket = ++tickets_;
    std::lock_guard saving(saving_);
    // A commit that began after this change was made has journaled it.
    if (ticket <= committedTickets_) {
        return lastCommitWorked_;
    }
    committedTickets_ = tickets_;
    lastCommitWorked_ = commitLocked();
    return lastCommitWorked_;
}

std::filesystem::path SampleStateFile::uploadsFolder() const {
    const std::filesystem::path uploads = folder_ / "uploads";
    std::error_code error;
    std::filesystem::create_directories(uploads, error);
    return uploads;
}

void SampleStateFile::runSaver() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        stopped_.wait_for(lock, kSavePeriod, [this] { return stopping_; });
        if (stopping_) {
            break;
        }
        lock.unlock();
        commit();
        lock.lock();
    }
}

bool SampleStateFile::commitLocked() {
    json state = state_();
    json changed = json::object();
    for (auto& [area, value] : state.items()) {
        if (!written_.contains(area) || written_[area] != value) {
            changed[area] = std::move(value);
        }
    }
    if (changed.empty()) {
        return true;
    }
    json areas = changed;
    markOrigin(areas, origin_);
    if (!journal_ || !journal_->append({{"sequence", sequence_ + 1}, {"areas", std::move(areas)}})) {
        if (!failing_) {
            std::cerr << "sample service: cannot write " << (folder_ / kJournalFile).string()
                      << "; what changed is not kept" << std::endl;
        }
        failing_ = true;
        return false;
    }
    failing_ = false;
    ++sequence_;
    for (auto& [area, value] : changed.items()) {
        written_[area] = std::move(value);
    }
    if (journal_->size() > kCompactAfterBytes) {
        foldLocked();
    }
    return true;
}

bool SampleStateFile::foldLocked() {
    json whole = written_;
    whole["version"] = kVersion;
    whole["sequence"] = sequence_;
    markOrigin(whole, origin_);
    makeOwnFolder(folder_);
    if (!FileManager::writeAtomically(file(), jsonText(whole))) {
        return false;
    }
    journal_.reset();
    journal_.emplace(folder_ / kJournalFile);
    return journal_->isOpen();
}

}  // namespace quelto
