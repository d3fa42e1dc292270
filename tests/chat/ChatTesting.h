#pragma once
// Shared helpers of the chat tests: users, chats and received messages, and a world signed in
// with its database.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/QVDBManager.h"
#include "foundation/DispatchQueue.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "support/SignedInUser.h"
#include "support/TestWorld.h"

namespace quelto::testing {

inline constexpr std::int64_t kMe = 1;
// Ids past 32 bits, so a truncation shows.
inline constexpr std::int64_t kPeer = (std::int64_t{1} << 32) + 7;
inline constexpr std::int64_t kGroup = (std::int64_t{1} << 33) + 5;

inline std::shared_ptr<QVUser> chatUser(std::int64_t id, const char* nickname = nullptr) {
    auto made = std::make_shared<QVUser>();
    made->id = id;
    if (nickname) {
        made->nickname = nickname;
    }
    return made;
}

// A friend of the signed-in user, with an alias and the chat muted or not.
inline void addFriend(std::int64_t userID, const char* alias, bool muted) {
    auto record = std::make_shared<QVFriend>();
    record->id = userID + 1000;
    record->friend_info = chatUser(userID, "nick");
    record->alias = alias;
    record->disturb_mode = muted;
    QVContactsManager::sharedInstance().importFriendsFromDB({record});
}

inline std::shared_ptr<QVConversation> chatWith(std::int32_t type, std::int64_t from, std::int64_t to) {
    auto conversation = std::make_shared<QVConversation>();
    conversation->type = type;
    conversation->fromUser = chatUser(from);
    conversation->toUserOrGroup = to;
    return conversation;
}

// A message as the server sends it: from `from` to `to` in a chat of `type`.
inline nlohmann::json receivedJson(const std::string& id, const std::string& time, std::int64_t from = kPeer,
                                   std::int64_t to = kMe, std::int32_t type = QVConversation::kSingleChat,
                                   std::int32_t contentType = QVMessage::kTextContent) {
    return {{"msg_id", id},
            {"send_time", time},
            {"sender", {{"id", from}, {"nickname", "peer"}}},
            {"receiver_id", to},
            {"type", type},
            {"content_type", contentType},
            {"text", "hello " + id}};
}

// An outgoing message of mine, stored as this device wrote it.
inline std::shared_ptr<QVMessage> sentMessage(const std::string& id, const std::string& time,
                                              std::int32_t state = QVMessage::kStateSent) {
    auto message = std::make_shared<QVMessage>();
    message->msg_id = id;
    message->send_time = time;
    message->sender = chatUser(kMe);
    message->receiver_id = kPeer;
    message->type = QVConversation::kSingleChat;
    message->content_type = QVMessage::kTextContent;
    message->text = "text " + id;
    message->incoming = false;
    if (state != QVMessage::kStateSent) {
        message->messageState = state;
    }
    return message;
}

// The ids of the window's messages, separators left out.
inline std::vector<std::string> messageIDs(const std::vector<std::shared_ptr<QVMessage>>& window) {
    std::vector<std::string> ids;
    for (const auto& message : window) {
        if (!message->isTimeSeparator()) {
            ids.push_back(message->msg_id.value_or("?"));
        }
    }
    return ids;
}

// The ids of the messages in the single chat with `peer` (none when there is no such chat).
inline std::vector<std::string> storedWithPeer(QVChatsManager& chats, std::int64_t peer = kPeer) {
    const auto conversation = chats.getConversation(*chatWith(QVConversation::kSingleChat, peer, kMe));
    return conversation ? messageIDs(chats.getMessages(*conversation)) : std::vector<std::string>{};
}

// The ids of the messages the single chat with `peer` stored, in order: its table, which keeps
// what the window let go too.
inline std::vector<std::string> tableWithPeer(QVChatsManager& chats, std::int64_t peer = kPeer) {
    const auto conversation = chats.getConversation(*chatWith(QVConversation::kSingleChat, peer, kMe));
    return conversation ? messageIDs(QVDBManager::sharedInstance().readAllMessage(*conversation))
                        : std::vector<std::string>{};
}

// "S" for a separator, the id for a message.
inline std::vector<std::string> windowShape(const std::vector<std::shared_ptr<QVMessage>>& window) {
    std::vector<std::string> shape;
    for (const auto& message : window) {
        shape.push_back(message->isTimeSeparator() ? "S" : message->msg_id.value_or("?"));
    }
    return shape;
}

// "2015-03-20T10:<minute>:00Z"-style times on one day.
inline std::string wireTime(int hour, int minute, int second = 0) {
    char text[32];
    std::snprintf(text, sizeof text, "2015-03-20T%02d:%02d:%02dZ", hour, minute, second);
    return text;
}

// Holds the chat queue in one task from its making until release() (or its end), as a long
// store would. So that a read which wrongly waits for the chat queue fails instead of hanging,
// the hold also ends after kPatience; `held()` says whether it was still holding.
class ChatQueueHold {
public:
    static constexpr std::chrono::seconds kPatience{120};

    explicit ChatQueueHold(DispatchQueue& queue) {
        auto entered = std::make_shared<std::promise<void>>();
        std::future<void> inside = entered->get_future();
        queue.async([state = state_, entered] {
            state->holding = true;
            entered->set_value();
            state->released.wait_for(kPatience);
            state->holding = false;
        });
        inside.wait();
    }
    ChatQueueHold(const ChatQueueHold&) = delete;
    ChatQueueHold& operator=(const ChatQueueHold&) = delete;
    ~ChatQueueHold() { release(); }

    bool held() const { return state_->holding.load(); }
    void release() {
        if (!state_->isReleased.exchange(true)) {
            state_->release.set_value();
        }
    }

private:
    struct State {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> isReleased{false};
        std::atomic<bool> holding{false};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A world whose user 1 is signed in with an open database.
class ChatTest : public WorldTest {
protected:
    ChatTest() { signInWithDatabase(kMe); }

    QVChatsManager& chats = QVChatsManager::sharedInstance();
    QVDBManager& database = QVDBManager::sharedInstance();

    // Lets what the chat queue has posted for the screens arrive.
    void settle() {
        chats.onChatQueue([] {});
        world.loop().pump();
    }

    // Closes the database and opens it again as the next start of the app does, with nothing
    // of this run in memory.
    void restartWithDatabase() {
        database.releaseCurrentUserDB();
        chats.clean();
        database.initWithCurrentUserDB();
        settle();
    }
};

}  // namespace quelto::testing
