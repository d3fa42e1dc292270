#include "services/FileDownloader.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "foundation/FileManager.h"
#include "services/FileDownloaderDelegate.h"
#include "services/HTTPClient.h"

namespace quelto {

FileDownloader::FileDownloader() : state_(std::make_shared<State>()) {}

FileDownloader::~FileDownloader() = default;

std::optional<FileDownloader::Job> FileDownloader::current(State& state, const std::string& key, std::uint64_t id,
                                                           bool take) {
    const auto found = state.jobs.find(key);
    if (found == state.jobs.end() || found->second.id != id) {
        return std::nullopt;
    }
    Job job = found->second;
    if (take) {
        state.jobs.erase(found);
    }
    return job;
}

void FileDownloader::download(const std::string& url, const std::optional<std::filesystem::path>& path,
                              const std::string& key, FileDownloaderDelegate* delegate) {
    cancel(key);
    const std::uint64_t id = state_->nextId++;
    state_->jobs[key] = Job{id, path, delegate};
    const std::weak_ptr<State> weak = state_;
    HTTPClient client;
    client.setMaximumBodyBytes(maximumBytes_);
    client.send(
        HTTPMethod::GET, url, nlohmann::json(),
        [weak, key, id](const HTTPResponse& response) {
            const auto state = weak.lock();
            if (!state || !current(*state, key, id, false)) {
                return;
            }
            const Job job = *current(*state, key, id, false);
            job.delegate->downloadDidReceiveFirstResponse(key);
            if (!current(*state, key, id, false)) {
                return;  // cancelled by the report
            }
            job.delegate->downloadDidReceiveData(key, 1.0f);
            if (!current(*state, key, id, true)) {
                return;
            }
            const bool written = job.path && FileManager::writeAtomically(*job.path, response.text);
            job.delegate->downloadDidFinish(key, written, job.path.value_or(std::filesystem::path()));
        },
        [weak, key, id](const HTTPResponse&, const HTTPError&) {
            const auto state = weak.lock();
            if (!state) {
                return;
            }
            if (const auto job = current(*state, key, id, true)) {
                job->delegate->downloadDidStopWithError(key);
            }
        });
}

void FileDownloader::cancel(const std::string& key) {
    const auto found = state_->jobs.find(key);
    if (found == state_->jobs.end()) {
        return;
    }
    if (found->second.path) {
        std::error_code ignored;
        std::filesystem::remove(*found->second.path, ignored);
    }
    state_->jobs.erase(found);
}

bool FileDownloader::isDownloading(const std::string& key) const { return state_->jobs.contains(key); }

}  // namespace quelto
