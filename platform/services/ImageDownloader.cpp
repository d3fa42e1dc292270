#include "services/ImageDownloader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "foundation/DispatchQueue.h"
#include "services/HTTPClient.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

// A stuck server would otherwise hold one of the few download places for good.
constexpr Duration kDownloadTimeout = std::chrono::seconds(15);

}  // namespace

struct ImageDownloader::State : std::enable_shared_from_this<State> {
    struct Download {
        bool started = false;
        std::vector<std::pair<std::uint64_t, Completion>> waiting;
    };

    // Takes the downloads that may start now off the waiting lines; the caller sends them.
    std::vector<std::string> takeStartable() {
        std::vector<std::string> starting;
        for (std::deque<std::string>* line : {&ordinary, &low}) {
            while (running < maxConcurrent && !line->empty()) {
                const std::string url = std::move(line->front());
                line->pop_front();
                auto found = downloads.find(url);
                if (found == downloads.end() || found->second.started) {
                    continue;  // cancelled while it waited
                }
                found->second.started = true;
                ++running;
                starting.push_back(url);
            }
        }
        return starting;
    }

    void startMore() {
        std::vector<std::string> starting;
        {
            std::lock_guard lock(mutex);
            starting = takeStartable();
        }
        for (const std::string& url : starting) {
            send(url);
        }
    }

    void send(const std::string& url) {
        std::shared_ptr<DispatchQueue> target = queue.lock();
        if (!target) {
            return;
        }
        HTTPClient client;
        {
            std::lock_guard lock(mutex);
            client.setExtraCAFile(extraCAFile);
        }
        client.setCompletionQueue(*target);
        client.setTimeout(kDownloadTimeout);
        std::weak_ptr<State> weak = weak_from_this();
        client.send(
            HTTPRequest(HTTPMethod::GET, url),
            [weak, url](const HTTPResponse& response) {
                if (auto state = weak.lock()) {
                    state->finish(url, std::vector<std::uint8_t>(response.text.begin(), response.text.end()));
                }
            },
            [weak, url](const HTTPResponse&, const HTTPError&) {
                if (auto state = weak.lock()) {
                    state->finish(url, {});
                }
            });
    }

    // The downloader's queue.
    void finish(const std::string& url, const std::vector<std::uint8_t>& data) {
        std::shared_ptr<UIImage> image = data.empty() ? nullptr : UIImage::imageWithData(data);
        std::vector<std::pair<std::uint64_t, Completion>> waiting;
        {
            std::lock_guard lock(mutex);
            if (auto found = downloads.find(url); found != downloads.end()) {
                waiting = std::move(found->second.waiting);
                downloads.erase(found);
            }
            --running;
        }
        startMore();
        static const std::vector<std::uint8_t> kNoData;
        for (const auto& [id, completion] : waiting) {
            completion(image, image ? data : kNoData);
        }
    }

    std::weak_ptr<DispatchQueue> queue;
    mutable std::mutex mutex;
    int maxConcurrent = kDefaultMaxConcurrentDownloads;
    std::optional<std::filesystem::path> extraCAFile;
    int running = 0;
    std::uint64_t nextId = 1;
    std::map<std::string, Download> downloads;
    std::deque<std::string> ordinary;
    std::deque<std::string> low;
};

ImageDownloader::ImageDownloader()
    : state_(std::make_shared<State>()), queue_(DispatchQueue::createSerial("com.quelto.ImageDownloader")) {
    state_->queue = queue_;
}

// The queue goes first: no completion runs while the state is taken down.
ImageDownloader::~ImageDownloader() { queue_.reset(); }

int ImageDownloader::maxConcurrentDownloads() const {
    std::lock_guard lock(state_->mutex);
    return state_->maxConcurrent;
}

void ImageDownloader::setMaxConcurrentDownloads(int count) {
    {
        std::lock_guard lock(state_->mutex);
        state_->maxConcurrent = std::max(1, count);
    }
    state_->startMore();
}

void ImageDownloader::setExtraCAFile(std::optional<std::filesystem::path> file) {
    std::lock_guard lock(state_->mutex);
    state_->extraCAFile = std::move(file);
}

int ImageDownloader::currentDownloadCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

ImageDownloader::Token ImageDownloader::downloadImageWithURL(const std::string& url, bool lowPriority,
                                                             Completion completion) {
    Token token{url, 0, state_};
    {
        std::lock_guard lock(state_->mutex);
        token.id = state_->nextId++;
        auto [download, added] = state_->downloads.try_emplace(url);
        download->second.waiting.emplace_back(token.id, std::move(completion));
        if (added) {
            (lowPriority ? state_->low : state_->ordinary).push_back(url);
        }
    }
    state_->startMore();
    return token;
}

void ImageDownloader::cancel(const Token& token) {
    std::shared_ptr<State> state = token.downloader.lock();
    if (!state) {
        return;
    }
    std::lock_guard lock(state->mutex);
    auto found = state->downloads.find(token.url);
    if (found == state->downloads.end()) {
        return;
    }
    auto& waiting = found->second.waiting;
    std::erase_if(waiting, [&](const auto& load) { return load.first == token.id; });
    if (waiting.empty() && !found->second.started) {
        state->downloads.erase(found);
    }
}

}  // namespace quelto
