#pragma once
// A started request, by which whoever started it may stop it. Copies stop the same request;
// stopping one that has ended, or whose session is gone, does nothing.

#include <functional>
#include <utility>

namespace quelto {

class HTTPRequestHandle {
public:
    HTTPRequestHandle() = default;
    explicit HTTPRequestHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}

    // Ends the request soon, if it still runs, and calls none of its handlers from then on;
    // reports already handed to its queue still run, so a caller that must hear nothing more
    // checks for itself.
    void cancel() const {
        if (cancel_) {
            cancel_();
        }
    }

private:
    std::function<void()> cancel_;
};

}  // namespace quelto
