/*
 * Tracks each download as a job under its key, with a number that is never reused by the same
 * downloader. The HTTP handlers hold only a weak reference to the shared state, the key and that
 * number, so a late report for a cancelled, replaced or destroyed download finds no job. A 2xx
 * head lets progress through, and the end takes the job out and moves the file. The job map has no
 * lock, so calls belong on the main thread, where the handlers run.
 */
#include "services/FileDownloader.h"

#include <algorithm>
#include <system_error>

#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"
#include "services/FileDownloaderDelegate.h"
#include "services/HTTPClient.h"

namespace quelto {

namespace {

// Errors are ignored because the file may never have been made or may be gone already.
void removeDownloadFile(const std::filesystem::path& path) {
    std::error_code ignored;
    if (!path.empty()) {
        std::filesystem::remove(path, ignored);
    }
}

}  // namespace

FileDownloader::FileDownloader() : state_(std::make_shared<State>()) {}

// Unlike cancel, this leaves files at their final paths alone.
FileDownloader::~FileDownloader() {
    for (const auto& [key, job] : state_->jobs) {
        stop(job);
    }
}

// The pointer lasts only as long as the map entry. A delegate may cancel the key, so callers make
// the delegate call their last use of it.
FileDownloader::Job* FileDownloader::current(const Reports& reports, const std::string& key, std::uint64_t id) {
    const std::shared_ptr<State> state = reports.lock();
    if (!state) {
        return nullptr;
    }
    const auto found = state->jobs.find(key);
    return found != state->jobs.end() && found->second.id == id ? &found->second : nullptr;
}

std::optional<FileDownloader::Job> FileDownloader::take(const Reports& reports, const std::string& key,
                                                        std::uint64_t id) {
    Job* job = current(reports, key, id);
    if (!job) {
        return std::nullopt;
    }
    Job taken = std::move(*job);
    reports.lock()->jobs.erase(key);
    return taken;
}

void FileDownloader::download(const std::string& url, const std::optional<std::filesystem::path>& path,
                              const std::string& key, FileDownloaderDelegate* delegate) {
    cancel(key);
    // Downloading one key twice gives numbers 1 and 2; reports still carrying 1 then no longer
    // match.
    const std::uint64_t id = state_->nextId++;
    Job& job = state_->jobs[key] = Job{.id = id, .path = path, .delegate = delegate};
    const Reports reports = state_;
    if (!path) {
        // Queued, so the delegate is not called from inside download; until it runs, the job can
        // still be cancelled.
        DispatchQueue::main().async([reports, key, id] {
            if (const std::optional<Job> taken = take(reports, key, id)) {
                taken->delegate->downloadDidFinish(key, false, {});
            }
        });
        return;
    }
    job.temporary = FileManager::temporaryPathFor(*path);
    HTTPClient::Progress progress{
        .response = [reports, key, id](const HTTPResponse& head) { responded(reports, key, id, head); },
        .data =
            [reports, key, id](std::uint64_t received, std::uint64_t expected) {
                // Without a declared length there is no fraction to report, and the first one is
                // the 1 sent at the end. With 750 of 1000 bytes it is 0.75.
                if (expected > 0) {
                    progressed(reports, key, id, static_cast<float>(std::min(1.0, double(received) / double(expected))));
                }
            },
    };
    HTTPClient client;
    client.setMaximumBodyBytes(maximumBytes_);
    client.setExtraCAFile(extraCAFile_);
    // The end handlers carry their own copy of the temporary path, because the job may be gone
    // when they run and the file still has to be removed.
    job.request = client.download(
        url, job.temporary, std::move(progress),
        [reports, key, id, temporary = job.temporary](const HTTPResponse&) { ended(reports, key, id, temporary, true); },
        [reports, key, id, temporary = job.temporary](const HTTPResponse&, const HTTPError&) {
            ended(reports, key, id, temporary, false);
        });
}

void FileDownloader::responded(const Reports& reports, const std::string& key, std::uint64_t id,
                               const HTTPResponse& head) {
    Job* job = current(reports, key, id);
    // An error answer leaves answered false, so the bytes of its body are not reported as
    // progress.
    if (!job || head.statusCode < 200 || head.statusCode > 299) {
        return;
    }
    job->answered = true;
    job->delegate->downloadDidReceiveFirstResponse(key);
}

void FileDownloader::progressed(const Reports& reports, const std::string& key, std::uint64_t id, float fraction) {
    Job* job = current(reports, key, id);
    // Reported fractions only rise, so a download that has already reported 1 does not report it
    // again from ended.
    if (!job || !job->answered || fraction <= job->reported) {
        return;
    }
    job->reported = fraction;
    job->delegate->downloadDidReceiveData(key, fraction);
}

void FileDownloader::ended(const Reports& reports, const std::string& key, std::uint64_t id,
                           const std::filesystem::path& temporary, bool success) {
    if (success) {
        progressed(reports, key, id, 1.0f);  // may cancel the download
    }
    // Taken out before the delegate hears of the end, so the delegate may start the same key again
    // from its callback.
    const std::optional<Job> job = take(reports, key, id);
    if (!job) {
        removeDownloadFile(temporary);
        return;
    }
    if (!success) {
        removeDownloadFile(temporary);
        job->delegate->downloadDidStopWithError(key);
        return;
    }
    // A failed move is reported as a finish without success, not as an error.
    const bool moved = FileManager::moveIntoPlace(temporary, *job->path);
    job->delegate->downloadDidFinish(key, moved, *job->path);
}

void FileDownloader::stop(const Job& job) {
    job.request.cancel();
    removeDownloadFile(job.temporary);
}

void FileDownloader::cancel(const std::string& key) {
    const auto found = state_->jobs.find(key);
    if (found == state_->jobs.end()) {
        return;
    }
    stop(found->second);
    if (found->second.path) {
        removeDownloadFile(*found->second.path);
    }
    state_->jobs.erase(found);
}

bool FileDownloader::isDownloading(const std::string& key) const { return state_->jobs.contains(key); }

}  // namespace quelto
