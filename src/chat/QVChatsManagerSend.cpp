// Sending and forwarding: a new message of mine is shown and stored in its conversation at
// once, sending, and handed to its send operation, whose outcome comes back here. It all runs
// on the chat queue, like receiving, so a send and a receive never change one conversation at
// the same time and a conversation keeps its messages in the order they were sent. Once
// sendMessage returns the message is stored: a crash after that leaves it sending in its table,
// and the next opening sends it again.

#include "chat/QVChatsManager.h"

#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "services/SystemSoundPlayer.h"

namespace quelto {

void QVChatsManager::sendMessage(const std::shared_ptr<QVMessage>& message,
                                 const std::shared_ptr<QVConversation>& conversation) {
    if (!message || !message->msg_id || !conversation) {
        return;
    }
    onChatQueue([&] {
        if (indexOfSameChat(*conversation) < 0) {
            debugLog("message for a chat that is not listed: not sent");
            return;
        }
        appendAndStoreSent(message, conversation);
        playSentSound(false);
        moveToFront(conversation);
    });
}

void QVChatsManager::forwardMessage(const std::shared_ptr<QVMessage>& existing,
                                    const std::shared_ptr<QVConversation>& conversation) {
    if (!existing || !conversation) {
        return;
    }
    onChatQueue([&] {
        if (indexOfSameChat(*conversation) < 0) {
            return;
        }
        const std::optional<std::int64_t> receiver = getConversationOutReceive(*conversation);
        const std::shared_ptr<QVMessage> message =
            receiver ? QVMessage::generateOutMessageFromForwardMessage(
                           *existing, *receiver, conversation->type.value_or(QVConversation::kSingleChat))
                     : nullptr;
        if (!message) {
            return;
        }
        appendAndStoreSent(message, conversation);
        playSentSound(true);
    });
}

void QVChatsManager::appendAndStoreSent(const std::shared_ptr<QVMessage>& message,
                                        const std::shared_ptr<QVConversation>& conversation) {
    // What a service hands back of it is this message again, never one received.
    if (message->msg_id) {
        knownMessages_.firstTime(QVKnownMessageIDs::chatOf(*message), *message->msg_id);
    }
    insertTimeMessage(*message, conversation);
    message->unRead = false;
    conversation->messages.push_back(message);
    conversation->messagesCount = static_cast<std::int64_t>(conversation->messages.size());
    conversation->newestMessage = message;
    publishOperation(conversation, QVConversation::kOperationAdded);
    QVDBManager::sharedInstance().insertMessage(*message, *conversation);
    boundWindow(*conversation);
    insertMessageTask(message, conversation);
}

void QVChatsManager::playSentSound(bool always) {
    onMainThread([always] {
        if (always || GlobalData::sharedInstance().user()->voice.value_or(false)) {
            SystemSoundPlayer::sharedPlayer().play(SystemSound::MessageSent);
        }
    });
}

void QVChatsManager::handleMessageSucceed(const std::shared_ptr<QVMessage>& message,
                                          const std::shared_ptr<QVConversation>& conversation) {
    storeCountAfterSend(conversation);
    publishMessageState(message);
}

void QVChatsManager::handleMessageFailed(const std::shared_ptr<QVMessage>& message,
                                         const std::shared_ptr<QVConversation>& conversation) {
    storeCountAfterSend(conversation);
    publishMessageState(message);
}

void QVChatsManager::storeCountAfterSend(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        conversation->messagesCount = static_cast<std::int64_t>(conversation->messages.size());
        // Rewrites a row that is there; a chat deleted meanwhile gets none back.
        QVDBManager::sharedInstance().updateConversation(*conversation);
    });
}

bool QVChatsManager::isListed(const QVConversation& conversation) const {
    for (const auto& listed : conversationsArray_.allObjects()) {
        if (listed->id == conversation.id) {
            return true;
        }
    }
    return false;
}

}  // namespace quelto
