#pragma once
// The general pasteboard: the text last copied. One per application context.

#include <mutex>
#include <optional>
#include <string>

namespace quelto {

class UIPasteboard {
public:
    UIPasteboard() = default;

    static UIPasteboard& generalPasteboard();

    std::optional<std::string> string() const {
        std::lock_guard lock(mutex_);
        return string_;
    }
    void setString(std::optional<std::string> text) {
        std::lock_guard lock(mutex_);
        string_ = std::move(text);
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> string_;
};

}  // namespace quelto
