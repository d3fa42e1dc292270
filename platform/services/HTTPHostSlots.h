#pragma once
// Which of the session's transfers run now. To one host (its origin, in one pool of
// connections) at most kMaxConnectionsPerHost run at once, each on a connection of its own, and
// of those at most kMaxBulkPerHost bulk ones (a file streamed up or down), so uploads and
// downloads never take every connection that a like or a send needs. A transfer past its bound
// waits here, not in curl, so its time-out starts only when it starts; waiting ones start in the
// order they came, but a bulk one that may not start yet holds back no exchange behind it.
//
// The session's thread only.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quelto {

class HTTPHostSlots {
public:
    HTTPHostSlots(std::size_t maxPerHost, std::size_t maxBulkPerHost);

    struct Host {
        // The pool of connections the transfer rides in (its trust's).
        const void* pool = nullptr;
        std::string origin;
        auto operator<=>(const Host&) const = default;
    };

    // Whether transfer `id` may start now, its slot taken; if not, it waits for one.
    bool take(const Host& host, std::uint64_t id, bool bulk);
    // Transfer `id` has ended (or was dropped while it waited): the waiting ones that may start
    // now, in order, their slots taken.
    std::vector<std::uint64_t> leave(std::uint64_t id);

private:
    struct Waiting {
        std::uint64_t id = 0;
        bool bulk = false;
    };
    struct Line {
        std::size_t running = 0;
        std::size_t bulkRunning = 0;
        std::deque<Waiting> waiting;
    };
    struct Place {
        Host host;
        bool bulk = false;
        bool running = false;
    };

    bool fits(const Line& line, bool bulk) const;
    void occupy(Line& line, Place& place);
    std::vector<std::uint64_t> startWaiting(Line& line);

    const std::size_t maxPerHost_;
    const std::size_t maxBulkPerHost_;
    std::map<Host, Line> lines_;
    std::unordered_map<std::uint64_t, Place> places_;
};

}  // namespace quelto
