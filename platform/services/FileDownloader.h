#pragma once
// Downloads files by URL into given paths with HTTP GET through the HTTP client, one download
// per key. Reports arrive on the main queue: the first response, the data (the fraction done),
// then either an error or the finish with the file's path. The file is written whole, under a
// temporary name first, so a reader never sees half of it. A body longer than the limit
// (kMaxBytes unless set) fails the download as it arrives.
//
// Cancelling a key forgets its download (its answer, when it comes, is dropped unheard) and
// deletes whatever is at its path. Destroying the downloader drops every report not yet made;
// the delegate is a plain pointer owned by whoever owns the downloader.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quelto {

class FileDownloaderDelegate;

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

private:
    struct Job {
        std::uint64_t id = 0;
        std::optional<std::filesystem::path> path;
        FileDownloaderDelegate* delegate = nullptr;
    };
    struct State {
        std::map<std::string, Job> jobs;
        std::uint64_t nextId = 1;
    };
    // The job of `key` if it is still the one numbered `id`; it is then removed when `take`.
    static std::optional<Job> current(State& state, const std::string& key, std::uint64_t id, bool take);

    std::shared_ptr<State> state_;
    std::size_t maximumBytes_ = kMaxBytes;
};

}  // namespace quelto
