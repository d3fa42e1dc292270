#pragma once
// Downloads files by URL into given paths with HTTP GET through the HTTP client, one download
// per key. Reports arrive on the main queue as the download goes: the first response (a 2xx
// answer's head), the data (the fraction done, when the answer declared its length; 1 at the
// latest before the finish), then either an error or the finish with the file's path. The body
// is written as it arrives under a temporary name beside the path and renamed onto the path
// only when complete, so a reader never sees half of it. A body longer than the limit
// (kMaxBytes unless set) fails the download as it arrives.
//
// Cancelling a key stops its download, reports nothing more of it, and deletes its temporary
// file and whatever is at its path. Destroying the downloader stops every download and drops
// every report not yet made; the delegate is a plain pointer owned by whoever owns the
// downloader.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/HTTPRequestHandle.h"

namespace quelto {

class FileDownloaderDelegate;
class HTTPResponse;

class FileDownloader {
public:
    static constexpr std::size_t kMaxBytes = 16u * 1024 * 1024;

    FileDownloader();
    ~FileDownloader();
    FileDownloader(const FileDownloader&) = delete;
    FileDownloader& operator=(const FileDownloader&) = delete;

    // A download of `key` already running is cancelled first. Without a path the download
    // finishes without success.
    void download(const std::string& url, const std::optional<std::filesystem::path>& path, const std::string& key,
                  FileDownloaderDelegate* delegate);
    // Nothing happens for a key without a running download.
    void cancel(const std::string& key);
    bool isDownloading(const std::string& key) const;
    void setMaximumBytes(std::size_t bytes) { maximumBytes_ = bytes; }
    // Servers whose certificate this CA signed are trusted too (a private server's clips).
    void setExtraCAFile(std::optional<std::filesystem::path> file) {
        extraCAFile_ = std::move(file);
    }

private:
    struct Job {
        std::uint64_t id = 0;
        std::optional<std::filesystem::path> path;
        std::filesystem::path temporary{};
        FileDownloaderDelegate* delegate = nullptr;
        HTTPRequestHandle request{};
        bool answered = false;  // a 2xx head has come
        float reported = 0;     // the last fraction reported
    };
    struct State {
        std::map<std::string, Job> jobs;
        std::uint64_t nextId = 1;
    };
    using Reports = std::weak_ptr<State>;

    // The job of `key` if it is still the one numbered `id`; `take` removes it too.
    static Job* current(const Reports& reports, const std::string& key, std::uint64_t id);
    static std::optional<Job> take(const Reports& reports, const std::string& key, std::uint64_t id);
    static void responded(const Reports& reports, const std::string& key, std::uint64_t id, const HTTPResponse& head);
    static void progressed(const Reports& reports, const std::string& key, std::uint64_t id, float fraction);
    static void ended(const Reports& reports, const std::string& key, std::uint64_t id,
                      const std::filesystem::path& temporary, bool success);
    // Stops the request and removes its temporary file.
    static void stop(const Job& job);

    std::shared_ptr<State> state_;
    std::size_t maximumBytes_ = kMaxBytes;
    std::optional<std::filesystem::path> extraCAFile_;
};

}  // namespace quelto
