#pragma once
// The image downloader as views use it: a picture by its address from the memory cache, else
// from the disk cache, else downloaded (and then kept in both caches), with the addresses that
// failed remembered for the run.
//
// Loads are started on the main thread and complete there: from memory before
// loadImageWithURL returns, otherwise later from the main queue. The manager owns the cache
// and the downloader; the downloader goes first, so no download is stored into a cache that
// is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/WebImageOptions.h"

namespace quelto {

class ImageCache;
class ImageDownloader;
class UIImage;
class WebImageOperation;

class WebImageManager {
public:
    // None when the picture could not be had.
    using Completion = std::function<void(std::shared_ptr<UIImage> image)>;
    // A download's bytes so far and the length its answer declared (0 when none), on the main
    // thread before the completion; a picture from a cache reports none.
    using Progress = std::function<void(std::uint64_t received, std::uint64_t expected)>;

    WebImageManager();
    ~WebImageManager();
    WebImageManager(const WebImageManager&) = delete;
    WebImageManager& operator=(const WebImageManager&) = delete;

    static WebImageManager& sharedInstance();

    ImageCache& imageCache() const { return *cache_; }
    ImageDownloader& imageDownloader() const { return *downloader_; }

    std::shared_ptr<WebImageOperation> loadImageWithURL(const std::string& url, WebImageOptions options,
                                                        Completion completion, Progress progress = {});
    // In memory or on disk.
    bool cachedImageExistsForURL(const std::string& url) const;
    void saveImageToCache(const std::shared_ptr<UIImage>& image, const std::vector<std::uint8_t>& data,
                          const std::string& url);
    std::string cacheKeyForURL(const std::string& url) const { return url; }

private:
    void download(const std::string& url, WebImageOptions options, const std::shared_ptr<WebImageOperation>& load,
                  Completion completion, Progress progress);

    struct FailedURLs;
    std::unique_ptr<ImageCache> cache_;
    std::unique_ptr<ImageDownloader> downloader_;
    std::shared_ptr<FailedURLs> failedURLs_;
};

}  // namespace quelto
