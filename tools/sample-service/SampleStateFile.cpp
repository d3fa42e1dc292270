#include "sample-service/SampleStateFile.h"

#include <iostream>
#include <system_error>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SamplePages.h"

namespace quelto {

namespace {

using nlohmann::json;

constexpr const char* kStateFile = "state.json";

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
    // Sign-ups' password digests and tokens are in it: for its owner only.
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, error);
    if (FileManager::writeAtomically(folder_ / kStateFile, text)) {
        written_ = std::move(text);
    } else {
        std::cerr << "sample service: cannot write " << (folder_ / kStateFile).string() << std::endl;
    }
}

}  // namespace quelto
