#pragma once
// Downloads pictures with HTTP GET, at most maxConcurrentDownloads at once (2 unless set); the
// rest wait in the order asked, low-priority ones behind all others. Loads of one address
// share one download. An answer longer than kMaxImageBytes fails as it arrives, never kept
// whole. The image manager holds the context's one downloader.
//
// An answer is decoded on the downloader's own queue, and each waiting load's completion runs
// there, with the picture and its file, or with none when the download or the decoding
// failed. Before that, each waiting load that asked for it hears the download's progress there
// too: the bytes so far and the length the answer declared (0 when it declared none). A
// cancelled load is never called. A download no load waits for any more is dropped if it has
// not started; one that has started runs to its end unheard. Destroying the downloader drops
// every completion not yet running.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelto {

class DispatchQueue;
class UIImage;

class ImageDownloader {
public:
    static constexpr int kDefaultMaxConcurrentDownloads = 2;
    // Far above any photo a phone takes or the service scales.
    static constexpr std::size_t kMaxImageBytes = 16u * 1024 * 1024;

    using Completion = std::function<void(std::shared_ptr<UIImage> image, const std::vector<std::uint8_t>& data)>;
    using Progress = std::function<void(std::uint64_t received, std::uint64_t expected)>;

    struct State;

    // One load waiting for a download; it may outlive the downloader.
    struct Token {
        std::string url;
        std::uint64_t id = 0;
        std::weak_ptr<State> downloader;
    };

    ImageDownloader();
    ~ImageDownloader();
    ImageDownloader(const ImageDownloader&) = delete;
    ImageDownloader& operator=(const ImageDownloader&) = delete;

    int maxConcurrentDownloads() const;
    // At least 1; waiting downloads start at once when there is room.
    void setMaxConcurrentDownloads(int count);
    // Servers whose certificate this CA signed are trusted too (a private server's pictures);
    // taken by the downloads that start after it.
    void setExtraCAFile(std::optional<std::filesystem::path> file);
    // Downloads sent and not yet answered.
    int currentDownloadCount() const;

    Token downloadImageWithURL(const std::string& url, bool lowPriority, Completion completion,
                               Progress progress = {});
    // Does nothing once the downloader is gone.
    static void cancel(const Token& token);

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace quelto
