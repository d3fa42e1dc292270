#pragma once
// One chat: single (with another user) or group. Its row keeps only who and what (id, type,
// the users or group, the message count and the draft); the loaded window of messages, the
// newest message, the cursor into the message table and a post or group waiting to be shared
// into the chat live in memory.
//
// A new conversation gets a fresh id, an empty window and a count of 0. Once listed, its
// window, counts, draft and cursor change only on the chat queue (QVChatsManager.h); screens
// hear of the changes through `messageOperation`, which is set on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "foundation/Observable.h"

namespace quelto {

class QVGroup;
class QVMessage;
class QVPublishAtom;
class QVUser;

class QVConversation {
public:
    static constexpr std::int32_t kSingleChat = 0;
    static constexpr std::int32_t kGroupChat = 1;

    // What `messageOperation` says changed.
    static constexpr std::int32_t kOperationAdded = 1;  // by the user's side, or the draft
    static constexpr std::int32_t kOperationReceived = 2;
    static constexpr std::int32_t kOperationRemoved = 3;
    static constexpr std::int32_t kOperationCleared = 4;

    QVConversation();

    std::string id;  // a UUID text, also the row id; required in a row
    std::optional<std::int32_t> type;  // 0 single, 1 group; absent reads as 0
    std::shared_ptr<QVUser> fromUser;  // who opened the chat; required in a row
    std::optional<std::int64_t> toUserOrGroup;  // the other user's id, or the group's
    std::optional<std::int64_t> messagesCount = 0;
    std::shared_ptr<QVMessage> draftMessage;

    // In memory only.
    std::shared_ptr<QVMessage> newestMessage;
    std::vector<std::shared_ptr<QVMessage>> messages;  // the loaded window, oldest first
    Observable<std::int32_t> messageOperation{0};
    std::int64_t databaseCurCursor = 0;  // table index of the oldest loaded row
    std::shared_ptr<QVPublishAtom> forwardPublishAtom;  // waiting to be shared into the chat
    std::shared_ptr<QVGroup> forwardGroup;

    static const JsonFields<QVConversation>& jsonFields();
};

}  // namespace quelto
