#include "sample-service/SampleStateFile.h"

#include <iostream>
#include <optional>
#include <system_error>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SamplePages.h"

namespace quelto {

namespace {

using nlohmann::json;

constexpr const char* kStateFile = "state.json";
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

}  // namespace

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
        saveIfChanged();
    }
}

json SampleStateFile::load() const {
    const std::optional<std::string> text = FileManager::readFile(folder_ / kStateFile);
    json state = text ? parseJsonText(*text) : json();
    if (!state.is_object() || state.value("version", json()) != kVersion) {
        if (text) {
            std::cerr << "sample service: " << (folder_ / kStateFile).string()
                      << " is not a state it keeps; it starts from its data set" << std::endl;
        }
        return json();
    }
    SamplePages::resolveOrigin(state, origin_);
    return state;
}

void SampleStateFile::startSaving(std::function<json()> state) {
    state_ = std::move(state);
    saver_ = std::thread([this] { runSaver(); });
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
        saveIfChanged();
        lock.lock();
    }
}

void SampleStateFile::saveIfChanged() {
    json state = state_();
    state["version"] = kVersion;
    markOrigin(state, origin_);
    std::string text = jsonText(state);
    if (text == written_) {
        return;
    }
    makeOwnFolder(folder_);
    if (FileManager::writeAtomically(folder_ / kStateFile, text)) {
        written_ = std::move(text);
    } else {
        std::cerr << "sample service: cannot write " << (folder_ / kStateFile).string() << std::endl;
    }
}

}  // namespace quelto
