#pragma once
// The payload a push client is reporting: kept under a new id while its report lasts, and handed
// over once, by that id, to the delegate taking it during the report (PushClient::takePayload).
// Reports come one at a time from the client's thread; taking may come from any thread.

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "services/PushClientDelegate.h"

namespace quelto {

class ReportedPayload {
public:
    // Reports `bytes` to `delegate`: whether it kept them (see PushClientDelegate).
    bool report(PushClientDelegate& delegate, std::string bytes) {
        std::string payloadID;
        {
            std::lock_guard lock(mutex_);
            payloadID = std::to_string(++lastID_);
            held_.emplace(payloadID, std::move(bytes));
        }
        const bool kept = delegate.pushClientDidReceivePayload(payloadID);
        std::lock_guard lock(mutex_);
        held_.reset();
        return kept;
    }

    std::optional<std::string> take(const std::string& payloadID) {
        std::lock_guard lock(mutex_);
        if (!held_ || held_->first != payloadID) {
            return std::nullopt;
        }
        std::string bytes = std::move(held_->second);
        held_.reset();
        return bytes;
    }

private:
    std::mutex mutex_;
    std::optional<std::pair<std::string, std::string>> held_;
    unsigned long long lastID_ = 0;
};

}  // namespace quelto
