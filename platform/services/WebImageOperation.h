#pragma once
// One load of the image manager, for its caller to cancel. Cancelling is final: the load's
// completion never runs afterwards, and its download is given up if nothing else waits for it.

#include <atomic>
#include <mutex>
#include <optional>

#include "services/ImageDownloader.h"

namespace quelto {

class WebImageOperation {
public:
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

    // The download the load waits for; cancelled at once when the load already is.
    void setDownload(ImageDownloader::Token token);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::optional<ImageDownloader::Token> token_;
};

}  // namespace quelto
