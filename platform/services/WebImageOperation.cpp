/*
 * Guards a load's cancelled flag and download token with one mutex, so whichever of cancel and
 * setDownload comes second cancels the download.
 */
#include "services/WebImageOperation.h"

#include <utility>

namespace quelto {

void WebImageOperation::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_.store(true);
    if (token_) {
        ImageDownloader::cancel(*std::exchange(token_, std::nullopt));
    }
}

void WebImageOperation::setDownload(ImageDownloader::Token token) {
    std::lock_guard lock(mutex_);
    if (cancelled_.load()) {
        ImageDownloader::cancel(token);
        return;
    }
    token_ = std::move(token);
}

}  // namespace quelto
