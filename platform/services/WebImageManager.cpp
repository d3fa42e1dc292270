/*
 * Finds the picture for an address in memory, then on disk, then on the network, stopping at the
 * first that has it. One WebImageOperation accompanies a load through these steps; every step that
 * finishes later looks at its cancelled flag before calling back. Download results go into the
 * cache or the set of failed addresses first, and only then to the main queue for the caller.
 */
#include "services/WebImageManager.h"

#include <mutex>
#include <set>

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "services/ImageCache.h"
#include "services/ImageDownloader.h"
#include "services/WebImageOperation.h"

namespace quelto {

// Held by a shared_ptr that each download's callback copies, so a late failure can still be
// recorded when the manager is gone. The mutex lets that callback insert while another thread
// starts a load.
struct WebImageManager::FailedURLs {
    bool contains(const std::string& url) const {
        std::lock_guard lock(mutex);
        return urls.contains(url);
    }
    void insert(const std::string& url) {
        std::lock_guard lock(mutex);
        urls.insert(url);
    }

    mutable std::mutex mutex;
    std::set<std::string> urls;
};

WebImageManager::WebImageManager()
    : cache_(std::make_unique<ImageCache>()),
      downloader_(std::make_unique<ImageDownloader>()),
      failedURLs_(std::make_shared<FailedURLs>()) {}

// Defined here because the header only forward-declares the types its unique_ptrs delete. Members
// go in reverse order of declaration, downloader_ before cache_, which download() relies on.
WebImageManager::~WebImageManager() = default;

WebImageManager& WebImageManager::sharedInstance() { return AppContext::current().shared<WebImageManager>(); }

std::shared_ptr<WebImageOperation> WebImageManager::loadImageWithURL(const std::string& url, WebImageOptions options,
                                                                     Completion completion, Progress progress) {
    auto load = std::make_shared<WebImageOperation>();
    // Here, as for a picture in memory, the completion runs before the caller has the returned
    // operation, which then has no download to cancel.
    if (url.empty() || (!options.retryFailed && failedURLs_->contains(url))) {
        completion(nullptr);
        return load;
    }
    // Rows ask again for the pictures they showed moments ago: one in memory is handed over at
    // once, without making the query's callback.
    const std::string key = cacheKeyForURL(url);
    if (std::shared_ptr<UIImage> image = cache_->imageFromMemoryCacheForKey(key)) {
        completion(std::move(image));
        return load;
    }
    cache_->queryDiskCacheForKey(
        key, [this, url, options, load, completion = std::move(completion),
                              progress = std::move(progress)](std::shared_ptr<UIImage> image) {
            // The caller may have cancelled while the disk was being read; then no download starts
            // either.
            if (load->isCancelled()) {
                return;
            }
            if (image) {
                completion(std::move(image));
                return;
            }
            download(url, options, load, completion, progress);
        });
    return load;
}

namespace {

// Hands a download's progress to the main thread while its load is not cancelled.
ImageDownloader::Progress progressOnMainQueue(const std::shared_ptr<WebImageOperation>& load,
                                              WebImageManager::Progress progress) {
    // An empty function has to stay empty: wrapped, it would be called and throw
    // std::bad_function_call.
    if (!progress) {
        return {};
    }
    return [load, progress = std::move(progress), mainQueue = DispatchQueue::main().weak_from_this()](
               std::uint64_t received, std::uint64_t expected) {
        // The queue is held weakly, so progress that arrives after it is gone is dropped.
        if (auto main = mainQueue.lock()) {
            main->async([load, progress, received, expected] {
                // Checked when the block runs, not when it is queued, so a cancel in between still
                // silences it.
                if (!load->isCancelled()) {
                    progress(received, expected);
                }
            });
        }
    };
}

}  // namespace

void WebImageManager::download(const std::string& url, WebImageOptions options,
                               const std::shared_ptr<WebImageOperation>& load, Completion completion,
                               Progress progress) {
    // The callback keeps this plain pointer, which is valid only as long as the downloader is
    // destroyed before the cache.
    ImageCache* cache = cache_.get();
    std::weak_ptr<DispatchQueue> mainQueue = DispatchQueue::main().weak_from_this();
    ImageDownloader::Token token = downloader_->downloadImageWithURL(
        url, options.lowPriority,
        [cache, failed = failedURLs_, key = cacheKeyForURL(url), url, load, mainQueue,
         completion = std::move(completion)](std::shared_ptr<UIImage> image, const std::vector<std::uint8_t>& data) {
            // Done without looking at the cancelled flag: a picture that still arrives for a
            // cancelled load is kept for the next request.
            if (image) {
                cache->storeImage(image, data, key);
            } else {
                failed->insert(url);
            }
            if (auto main = mainQueue.lock()) {
                main->async([load, completion, image] {
                    if (!load->isCancelled()) {
                        completion(image);
                    }
                });
            }
        },
        progressOnMainQueue(load, std::move(progress)));
    // The token exists only once the download has been started, so a cancel may already have
    // happened; setDownload then cancels it at once.
    load->setDownload(std::move(token));
}

bool WebImageManager::cachedImageExistsForURL(const std::string& url) const {
    const std::string key = cacheKeyForURL(url);
    // The disk is asked only when memory does not have the picture.
    return cache_->imageFromMemoryCacheForKey(key) != nullptr || cache_->diskImageExistsWithKey(key);
}

void WebImageManager::saveImageToCache(const std::shared_ptr<UIImage>& image, const std::vector<std::uint8_t>& data,
                                       const std::string& url) {
    // Stored under the key that loadImageWithURL looks up, so a later load of this address can
    // find it without a download.
    cache_->storeImage(image, data, cacheKeyForURL(url));
}

}  // namespace quelto
