/*
 * Looks a picture up in memory first and then in its file, and puts what the file yields back into
 * memory for the next lookup. One mutex guards the memory side only; files are read and written
 * without it, on the caller's thread or on the serial queue. Work put on that queue answers
 * through a weak reference to the main queue, and the answer is dropped when the main queue is
 * gone.
 */
#include "services/ImageCache.h"

#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"
#include "foundation/HexDigest.h"
#include "foundation/Log.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

std::size_t costOf(const UIImage& image) { return image.bitmap().rgba().size(); }

}  // namespace

// Most recently used first.
struct ImageCache::Memory {
    struct Entry {
        std::string key;
        std::shared_ptr<UIImage> image;
        std::size_t cost = 0;
    };

    // The caller holds the mutex, here and in trimTo. The index entry goes last, as it holds the
    // iterator that the two steps before it use.
    void remove(const std::string& key) {
        if (auto found = index.find(key); found != index.end()) {
            total -= found->second->cost;
            entries.erase(found->second);
            index.erase(found);
        }
    }

    void trimTo(std::size_t limit) {
        while (total > limit && !entries.empty()) {
            const std::string oldest = entries.back().key;
            remove(oldest);
        }
    }

    mutable std::mutex mutex;
    std::list<Entry> entries;
    // Points into the list, whose iterators stay valid while other entries come and go or this one
    // moves to the front.
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    // The sum of the costs in entries; inserting and removing adjust it under the same lock.
    std::size_t total = 0;
    std::size_t limit = kDefaultMaxMemoryCost;
};

ImageCache::ImageCache()
    : memory_(std::make_unique<Memory>()),
      diskFolder_(AppContext::current().home().caches() / "ImageCache"),
      mainQueue_(DispatchQueue::main().weak_from_this()),
      ioQueue_(DispatchQueue::createSerial("com.quelto.ImageCache")) {}

// The queue goes first, so no lookup runs while the rest is taken down.
ImageCache::~ImageCache() { ioQueue_.reset(); }

std::size_t ImageCache::maxMemoryCost() const {
    std::lock_guard lock(memory_->mutex);
    return memory_->limit;
}

void ImageCache::setMaxMemoryCost(std::size_t cost) {
    std::lock_guard lock(memory_->mutex);
    memory_->limit = cost;
    memory_->trimTo(cost);
}

std::size_t ImageCache::memoryCost() const {
    std::lock_guard lock(memory_->mutex);
    return memory_->total;
}

std::size_t ImageCache::memoryCount() const {
    std::lock_guard lock(memory_->mutex);
    return memory_->entries.size();
}

void ImageCache::storeImage(const std::shared_ptr<UIImage>& image, const std::vector<std::uint8_t>& data,
                            const std::string& key) {
    if (!image || key.empty()) {
        return;
    }
    keepInMemory(image, key);
    std::error_code error;
    std::filesystem::create_directories(diskFolder_, error);
    const std::string_view contents(reinterpret_cast<const char*>(data.data()), data.size());
    if (data.empty() || !FileManager::writeAtomically(defaultCachePathForKey(key), contents)) {
        debugLog("image not written to the disk cache");
    }
}

void ImageCache::keepInMemory(const std::shared_ptr<UIImage>& image, const std::string& key) {
    const std::size_t cost = costOf(*image);
    std::lock_guard lock(memory_->mutex);
    // The key's old picture goes first, so its cost is not counted twice, and it goes even when
    // the new one is too large to keep.
    memory_->remove(key);
    if (cost > memory_->limit) {
        return;
    }
    memory_->entries.push_front({key, image, cost});
    memory_->index[key] = memory_->entries.begin();
    memory_->total += cost;
    // With the default limit of 10,485,760, a total of 9,000,000 and a new cost of 3,000,000 make
    // 12,000,000; if the oldest costs 2,000,000, dropping it leaves 10,000,000 and the trimming
    // stops. The new picture stays, being at the front and costing no more than the limit.
    memory_->trimTo(memory_->limit);
}

std::shared_ptr<UIImage> ImageCache::imageFromMemoryCacheForKey(const std::string& key) {
    std::lock_guard lock(memory_->mutex);
    auto found = memory_->index.find(key);
    if (found == memory_->index.end()) {
        return nullptr;
    }
    memory_->entries.splice(memory_->entries.begin(), memory_->entries, found->second);
    return found->second->image;
}

std::shared_ptr<UIImage> ImageCache::imageFromDiskCacheForKey(const std::string& key) {
    if (key.empty()) {
        return nullptr;
    }
    if (std::shared_ptr<UIImage> image = imageFromMemoryCacheForKey(key)) {
        return image;
    }
    return readDiskImage(key);
}

std::shared_ptr<UIImage> ImageCache::readDiskImage(const std::string& key) {
    std::shared_ptr<UIImage> image = UIImage::imageWithContentsOfFile(defaultCachePathForKey(key));
    if (image) {
        keepInMemory(image, key);
    }
    return image;
}

void ImageCache::queryDiskCacheForKey(const std::string& key,
                                      std::function<void(std::shared_ptr<UIImage>)> done) {
    if (std::shared_ptr<UIImage> image = imageFromMemoryCacheForKey(key)) {
        done(std::move(image));
        return;
    }
    ioQueue_->async([this, key, done = std::move(done), mainQueue = mainQueue_] {
        std::shared_ptr<UIImage> image = key.empty() ? nullptr : readDiskImage(key);
        if (auto main = mainQueue.lock()) {
            main->async([done, image] { done(image); });
        }
    });
}

bool ImageCache::diskImageExistsWithKey(const std::string& key) const {
    std::error_code error;
    // The error code keeps a path that cannot be examined from throwing. True says only that a
    // file is there, not that it decodes.
    return !key.empty() && std::filesystem::is_regular_file(defaultCachePathForKey(key), error);
}

void ImageCache::clearMemory() {
    std::lock_guard lock(memory_->mutex);
    memory_->trimTo(0);
}

void ImageCache::clearDiskOnCompletion(std::function<void()> done) {
    // Captures a copy of the folder and not the cache, and runs after the lookups queued before
    // it.
    ioQueue_->async([folder = diskFolder_, done = std::move(done), mainQueue = mainQueue_] {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            // Has its own error code, so that one entry that cannot be removed does not end the
            // loop.
            std::error_code removal;
            std::filesystem::remove_all(entry->path(), removal);
        }
        if (auto main = mainQueue.lock(); main && done) {
            main->async(done);
        }
    });
}

std::filesystem::path ImageCache::defaultCachePathForKey(const std::string& key) const {
    return diskFolder_ / sha256Hex(key);
}

}  // namespace quelto
