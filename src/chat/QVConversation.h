#pragma once
// One chat: single (with another user) or group. Its row keeps only who and what (id, type,
// the users or group, the message count and the draft); the loaded window of messages, the
// newest message, the cursor into the message table and a post or group waiting to be shared
// into the chat live in memory.
//
// A new conversation gets a fresh id, an empty window and a count of 0. Once listed, its
// window, counts, draft and cursor change only on the chat queue (QVChatsManager.h); screens
// hear of the changes through `messageOperation`, which is set on the main thread, and read
// what they show of it from its `Face`, which the chat queue publishes under a lock before it
// tells them: a screen never waits for the chat queue's turn.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/QVChatWindow.h"
#include "core/JsonFields.h"
#include "foundation/CompactMutex.h"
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

    // What screens read of a listed conversation, copied on the chat queue after each change.
    struct Face {
        bool published = false;  // false until the chat queue first publishes it
        std::int32_t type = kSingleChat;
        std::shared_ptr<QVUser> fromUser;
        std::int64_t fromUserID = 0;
        std::int64_t toUserOrGroup = 0;
        // The newest message's kind, text and time; none without one.
        std::shared_ptr<QVMessage> newest;
        // The draft's text ("" for a draft without text); none without a draft.
        std::optional<std::string> draftText;
        std::int64_t unreadCount = 0;
        std::int64_t cursor = 0;       // databaseCurCursor: older messages wait in the table above 0
    };

    QVConversation();

    // Any thread.
    Face face() const;
    // Chat queue.
    void publishFace(Face face);

    std::string id;  // a UUID text, also the row id; required in a row
    std::optional<std::int32_t> type;  // 0 single, 1 group; absent reads as 0
    std::shared_ptr<QVUser> fromUser;  // who opened the chat; required in a row
    std::optional<std::int64_t> toUserOrGroup;  // the other user's id, or the group's
    std::optional<std::int64_t> messagesCount = 0;
    std::shared_ptr<QVMessage> draftMessage;

    // In memory only.
    std::shared_ptr<QVMessage> newestMessage;
    QVChatWindow messages;  // the loaded window, oldest first
    std::vector<std::weak_ptr<const void>> shownBy;  // the screens holding the window
    Observable<std::int32_t> messageOperation{0};
    std::int64_t databaseCurCursor = 0;  // table index of the oldest loaded row
    std::shared_ptr<QVPublishAtom> forwardPublishAtom;  // waiting to be shared into the chat
    std::shared_ptr<QVGroup> forwardGroup;

    static const JsonFields<QVConversation>& jsonFields();

private:
    mutable CompactMutex faceMutex_;
    Face face_;
};

}  // namespace quelto
