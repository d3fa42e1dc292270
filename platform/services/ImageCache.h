#pragma once
// The image downloader's cache, looked up by key (a picture's address). The image manager
// holds the context's one cache.
//
// Memory: decoded pictures, limited by their total cost (the bytes of their pixels), the least
// recently used going first; a picture costing more than the whole limit is kept on disk only.
// Disk: the files as they were downloaded, under Library/Caches/ImageCache, each named by a
// digest of its key, so no key names a path.
//
// Safe from any thread. A disk lookup for a view runs on the cache's own queue and answers on
// the main queue. Destroying the cache drops the lookups that have not started.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelto {

class DispatchQueue;
class UIImage;

class ImageCache {
public:
    static constexpr std::size_t kDefaultMaxMemoryCost = 10'485'760;

    ImageCache();
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    std::size_t maxMemoryCost() const;
    // Lets pictures go at once until the cache fits the new limit.
    void setMaxMemoryCost(std::size_t cost);
    std::size_t memoryCost() const;
    std::size_t memoryCount() const;

    // Keeps the picture in memory and writes `data` (its file) to disk.
    void storeImage(const std::shared_ptr<UIImage>& image, const std::vector<std::uint8_t>& data,
                    const std::string& key);
    std::shared_ptr<UIImage> imageFromMemoryCacheForKey(const std::string& key);
    // From memory, `done` runs at once; else the file is read on the cache's queue (and the
    // picture kept in memory) and `done` runs on the main queue, with none when neither has it.
    void queryDiskCacheForKey(const std::string& key, std::function<void(std::shared_ptr<UIImage>)> done);
    bool diskImageExistsWithKey(const std::string& key) const;
    // From memory, else read from disk on the calling thread (and kept in memory); none when
    // neither has it.
    std::shared_ptr<UIImage> imageFromDiskCacheForKey(const std::string& key);
    // The memory warning's remedy; the disk copies stay.
    void clearMemory();
    // Removes every file of the disk cache on the cache's queue (the pictures in memory stay),
    // then runs `done` on the main queue.
    void clearDiskOnCompletion(std::function<void()> done);

    std::filesystem::path defaultCachePathForKey(const std::string& key) const;

private:
    std::shared_ptr<UIImage> readDiskImage(const std::string& key);
    void keepInMemory(const std::shared_ptr<UIImage>& image, const std::string& key);

    struct Memory;
    std::unique_ptr<Memory> memory_;
    std::filesystem::path diskFolder_;
    std::weak_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<DispatchQueue> ioQueue_;
};

}  // namespace quelto
