/*
 * Queues sends by chat in a map of deques: `add` lets just the first of a chat start, and `ended`
 * removes it and hands back the next.
 */
#include "chat/QVMessageSendLines.h"

#include <algorithm>

#include "chat/QVKnownMessageIDs.h"
#include "chat/QVMessage.h"

namespace quelto {

std::string QVMessageSendLines::lineOf(const QVMessage& message) { return QVKnownMessageIDs::chatOf(message); }

bool QVMessageSendLines::add(const Send& send) {
    std::deque<Send>& line = lines_[lineOf(*send.message)];
    line.push_back(send);
    return line.size() == 1;
}

std::optional<QVMessageSendLines::Send> QVMessageSendLines::ended(const std::shared_ptr<QVMessage>& message) {
    // Found by the message itself, whatever its fields say by now.
    const auto found = std::find_if(lines_.begin(), lines_.end(),
                                    [&](const auto& line) { return line.second.front().message == message; });
    if (found == lines_.end()) {
        return std::nullopt;
    }
    std::deque<Send>& line = found->second;
    line.pop_front();
    // An empty line is erased, because the search above calls front() on the lines it finds, and
    // `add` starts a fresh one when needed.
    if (line.empty()) {
        lines_.erase(found);
        return std::nullopt;
    }
    return line.front();
}

}  // namespace quelto
