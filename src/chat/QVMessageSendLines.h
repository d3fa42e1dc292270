#pragma once
// The order of a chat's sends. The service numbers a chat's messages in the order their posts
// arrive, so a chat's messages go out one at a time, in the order they were handed in: the next
// starts once the one before it has ended (answered, failed, or stopped). Chats send side by
// side. A message handed in again (a resend) takes its turn behind what its chat has waiting,
// so it never goes out ahead of a message written after it.
//
// The chat queue only (QVChatsManager owns it).

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quelto {

class QVConversation;
class QVMessage;

class QVMessageSendLines {
public:
    struct Send {
        std::shared_ptr<QVMessage> message;
        std::shared_ptr<QVConversation> conversation;
    };

    // Takes the send into its chat's line; true when it is to start now (its chat sends nothing).
    bool add(const Send& send);
    // The send of `message` has ended: the next of its chat, to start now, if any. A message
    // that is not the one its chat is sending changes nothing.
    std::optional<Send> ended(const std::shared_ptr<QVMessage>& message);
    // Forgets every line (the logout).
    void clear() { lines_.clear(); }

private:
    // The chat a message is sent in, as the service numbers it.
    static std::string lineOf(const QVMessage& message);

    // By chat: the send going out first, then those waiting.
    std::map<std::string, std::deque<Send>> lines_;
};

}  // namespace quelto
