/*
 * Merges requests for one address into one download and runs a limited number at a time. A request
 * joins the waiting list of its address and, if it is the first, lines the address up; startMore
 * takes addresses off the lines under the mutex and sends them once it is released. The session
 * reports on the downloader's serial queue, where finish decodes the picture, frees the place,
 * starts more and then calls the waiting completions. The session's callbacks hold the state
 * weakly, so a late answer does nothing once the state is gone.
 */
#include "services/ImageDownloader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "foundation/DispatchQueue.h"
#include "services/HTTPSession.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

// A stuck server would otherwise hold one of the few download places for good.
constexpr Duration kDownloadTimeout = std::chrono::seconds(15);

}  // namespace

struct ImageDownloader::State : std::enable_shared_from_this<State> {
    struct Load {
        std::uint64_t id = 0;
        Completion completion;
        Progress progress;
    };
    struct Download {
        bool started = false;
        std::vector<Load> waiting;
    };

    // Takes the downloads that may start now off the waiting lines; the caller sends them.
    std::vector<std::string> takeStartable() {
        std::vector<std::string> starting;
        // The caller holds the mutex. The low line is reached with places left only when the
        // ordinary one is empty: with a limit of 3, one running, a in ordinary and b and c in low,
        // a and b start and c waits.
        for (std::deque<std::string>* line : {&ordinary, &low}) {
            while (running < maxConcurrent && !line->empty()) {
                const std::string url = std::move(line->front());
                line->pop_front();
                auto found = downloads.find(url);
                // An address cancelled and asked for again can stand in the lines twice; the entry
                // reached first starts it, and the started flag makes the other pass while it
                // runs.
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
        // Sent outside the lock, since send takes the same mutex, which one thread cannot lock
        // twice.
        for (const std::string& url : starting) {
            send(url);
        }
    }

    // A plain GET on the context's session, reporting its progress and its end on the
    // downloader's queue.
    void send(const std::string& url) {
        std::shared_ptr<DispatchQueue> target = queue.lock();
        if (!target) {
            return;
        }
        std::optional<std::filesystem::path> trusted;
        {
            std::lock_guard lock(mutex);
            trusted = extraCAFile;
        }
        std::weak_ptr<State> weak = weak_from_this();
        HTTPSession::Task task{
            .request = HTTPRequest(HTTPMethod::GET, url),
            .timeout = kDownloadTimeout,
            .acceptableContentTypes = {},
            .extraCAFile = std::move(trusted),
            .completionQueue = target,
            .success =
                [weak, url](const HTTPResponse& response) {
                    if (auto state = weak.lock()) {
                        state->finish(url, std::vector<std::uint8_t>(response.text.begin(), response.text.end()));
                    }
                },
            .failure =
                [weak, url](const HTTPResponse&, const HTTPError&) {
                    if (auto state = weak.lock()) {
                        state->finish(url, {});
                    }
                },
            .maximumBodyBytes = kMaxImageBytes,
            .progress = {.response = {},
                         .data =
                             [weak, url](std::uint64_t received, std::uint64_t expected) {
                                 if (auto state = weak.lock()) {
                                     state->progressed(url, received, expected);
                                 }
                             }},
        };
        HTTPSession::sharedInstance().start(std::move(task));
    }

    // The downloader's queue.
    void progressed(const std::string& url, std::uint64_t received, std::uint64_t expected) {
        // Copied out so that the callbacks run without the lock and may call back into the
        // downloader.
        std::vector<Progress> listening;
        {
            std::lock_guard lock(mutex);
            if (auto found = downloads.find(url); found != downloads.end()) {
                for (const Load& load : found->second.waiting) {
                    if (load.progress) {
                        listening.push_back(load.progress);
                    }
                }
            }
        }
        for (const Progress& progress : listening) {
            progress(received, expected);
        }
    }

    // The downloader's queue.
    void finish(const std::string& url, const std::vector<std::uint8_t>& data) {
        std::shared_ptr<UIImage> image = data.empty() ? nullptr : UIImage::imageWithData(data);
        std::vector<Load> waiting;
        {
            std::lock_guard lock(mutex);
            if (auto found = downloads.find(url); found != downloads.end()) {
                // The waiting list and the entry go under one lock, so a request that comes later
                // starts a fresh download instead of joining one that would no longer answer it.
                waiting = std::move(found->second.waiting);
                downloads.erase(found);
            }
            --running;
        }
        // Comes before the completions, so the freed place does not wait for them to return.
        startMore();
        // Data that did not decode is handed on as empty, so a completion never gets bytes without
        // a picture.
        static const std::vector<std::uint8_t> kNoData;
        for (const Load& load : waiting) {
            load.completion(image, image ? data : kNoData);
        }
    }

    std::weak_ptr<DispatchQueue> queue;
    mutable std::mutex mutex;
    int maxConcurrent = kDefaultMaxConcurrentDownloads;
    std::optional<std::filesystem::path> extraCAFile;
    // Counts from takeStartable to finish, so a started download whose waiters have all cancelled
    // still holds a place.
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
        // Zero or less becomes 1, so the lines keep moving. A lower limit stops nothing: with 4
        // running and a limit of 2, the next starts once running is down to 1.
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
                                                             Completion completion, Progress progress) {
    Token token{url, 0, state_};
    {
        std::lock_guard lock(state_->mutex);
        token.id = state_->nextId++;
        // An address already waiting keeps its line and place, whatever the priority of the new
        // request.
        auto [download, added] = state_->downloads.try_emplace(url);
        download->second.waiting.push_back(State::Load{token.id, std::move(completion), std::move(progress)});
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
    std::erase_if(waiting, [&](const State::Load& load) { return load.id == token.id; });
    // A started download runs on and keeps its entry, so a later request can still join it.
    if (waiting.empty() && !found->second.started) {
        state->downloads.erase(found);
    }
}

}  // namespace quelto
