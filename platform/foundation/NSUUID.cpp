#include "foundation/NSUUID.h"

#include <openssl/rand.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <span>
#include <stdexcept>

namespace quelto {

namespace {

constexpr std::size_t kTextLength = 36;

bool isHyphenPlace(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The forks of this process so far, counted in each child as it starts: a child's bytes were
// drawn for its parent. Counted rather than asked for each UUID (getpid is a system call).
std::atomic<unsigned> forks{0};

unsigned forksSoFar() {
    static const int counting = pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); });
    (void)counting;
    return forks.load(std::memory_order_relaxed);
}

// Random bytes drawn from the system's source a few hundred UUIDs at a time: a page of posts
// makes a UUID for each, and a draw for each took a tenth of the page's reading. The bytes are
// the thread's own and handed out once; a forked child draws afresh rather than hand out its
// parent's.
class RandomBytes {
public:
    void take(std::span<std::uint8_t> out) {
        if (kept_.size() - used_ < out.size() || drawnAtFork_ != forksSoFar()) {
            drawnAtFork_ = forksSoFar();
            if (RAND_bytes(kept_.data(), static_cast<int>(kept_.size())) != 1) {
                throw std::runtime_error("NSUUID: the random source failed");
            }
            used_ = 0;
        }
        std::copy_n(kept_.begin() + static_cast<std::ptrdiff_t>(used_), out.size(), out.begin());
        used_ += out.size();
    }

private:
    std::array<std::uint8_t, 4096> kept_{};
    std::size_t used_ = kept_.size();
    unsigned drawnAtFork_ = 0;
};

}  // namespace

NSUUID::NSUUID() {
    thread_local RandomBytes random;
    random.take(bytes_);
    bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
    bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::optional<NSUUID> NSUUID::fromString(std::string_view text) {
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPlace(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] << 4 | value);
        ++nibble;
    }
    return NSUUID(bytes);
}

std::string NSUUID::UUIDString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kDigits[bytes_[i] >> 4];
        text += kDigits[bytes_[i] & 0x0F];
    }
    return text;
}

}  // namespace quelto
