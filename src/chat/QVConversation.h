#pragma once
// One chat: single (with another user) or group. Its row keeps only who and what (id, type,
// the users or group, the message count and the draft); the loaded window of messages, the
// newest message and the cursor into the message table live in memory.
//
// A new conversation gets a fresh id and an empty window. The window has no lock of its own:
// the chat engine serialises its changes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "foundation/Observable.h"

namespace quelto {

class QVMessage;
class QVUser;

class QVConversation {
public:
    QVConversation();

    std::string id;  // a UUID text, also the row id
    std::optional<std::int32_t> type;  // 0 single, 1 group
    std::shared_ptr<QVUser> fromUser;  // who opened the chat
    std::optional<std::int64_t> toUserOrGroup;  // the other user's id, or the group's
    std::optional<std::int64_t> messagesCount;
    std::shared_ptr<QVMessage> draftMessage;

    // In memory only.
    std::shared_ptr<QVMessage> newestMessage;
    std::vector<std::shared_ptr<QVMessage>> messages;  // the loaded window, oldest first
    // 1 added or draft changed by the user's side, 2 received, 3 removed, 4 cleared.
    Observable<std::int32_t> messageOperation{0};
    std::int64_t databaseCurCursor = 0;  // table index of the oldest loaded row

    static const JsonFields<QVConversation>& jsonFields();
};

}  // namespace quelto
