/*
 * Counts each host's running transfers and queues the rest. Taking a slot raises the counts or
 * joins the host's line; leaving lowers them and returns the ids that move up, already counted as
 * running, so the caller must start each of them. A second map remembers the host and state of
 * each id, so leaving needs the id alone.
 */
#include "services/HTTPHostSlots.h"

#include <algorithm>

namespace quelto {

HTTPHostSlots::HTTPHostSlots(std::size_t maxPerHost, std::size_t maxBulkPerHost)
    : maxPerHost_(maxPerHost), maxBulkPerHost_(maxBulkPerHost) {}

bool HTTPHostSlots::take(const Host& host, std::uint64_t id, bool bulk) {
    Line& line = lines_[host];
    Place& place = places_[id] = Place{.host = host, .bulk = bulk};
    if (fits(line, bulk)) {
        occupy(line, place);
        return true;
    }
    line.waiting.push_back({id, bulk});
    return false;
}

std::vector<std::uint64_t> HTTPHostSlots::leave(std::uint64_t id) {
    const auto found = places_.find(id);
    if (found == places_.end()) {
        return {};
    }
    // Copied, because the entry is erased next while its host is still needed.
    const Place place = found->second;
    places_.erase(found);
    const auto at = lines_.find(place.host);
    Line& line = at->second;
    std::vector<std::uint64_t> starting;
    if (place.running) {
        --line.running;
        line.bulkRunning -= place.bulk ? 1 : 0;
        starting = startWaiting(line);
    } else {
        // A waiting transfer held no slot, so its leaving starts nothing.
        std::erase_if(line.waiting, [id](const Waiting& waiting) { return waiting.id == id; });
    }
    if (line.running == 0 && line.waiting.empty()) {
        lines_.erase(at);
    }
    return starting;
}

bool HTTPHostSlots::fits(const Line& line, bool bulk) const {
    return line.running < maxPerHost_ && (!bulk || line.bulkRunning < maxBulkPerHost_);
}

void HTTPHostSlots::occupy(Line& line, Place& place) {
    place.running = true;
    ++line.running;
    line.bulkRunning += place.bulk ? 1 : 0;
}

std::vector<std::uint64_t> HTTPHostSlots::startWaiting(Line& line) {
    std::vector<std::uint64_t> starting;
    for (auto waiting = line.waiting.begin(); waiting != line.waiting.end() && line.running < maxPerHost_;) {
        // With bounds 4 and 2, and three running of which two are bulk, a waiting bulk one is
        // passed over and a plain one behind it starts.
        if (!fits(line, waiting->bulk)) {
            ++waiting;
            continue;
        }
        occupy(line, places_.at(waiting->id));
        starting.push_back(waiting->id);
        waiting = line.waiting.erase(waiting);
    }
    return starting;
}

}  // namespace quelto
