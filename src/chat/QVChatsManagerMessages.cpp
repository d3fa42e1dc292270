// A conversation's window of messages: lookups, removal, paging, clearing, unread counts,
// drafts and sending again. Everything here runs on the chat queue.

#include "chat/QVChatsManager.h"

#include <algorithm>

#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "chat/QVMessageTask.h"
#include "core/QVDBManager.h"
#include "core/QVTaskManager.h"

namespace quelto {

namespace {

std::int64_t windowCount(const QVConversation& conversation) {
    return static_cast<std::int64_t>(conversation.messages.size());
}

// The window index of the message with this id, searched from the newest; none without.
std::optional<std::size_t> windowIndexOf(const QVConversation& conversation, const std::optional<std::string>& msgID) {
    if (!msgID) {
        return std::nullopt;
    }
    for (std::size_t i = conversation.messages.size(); i-- > 0;) {
        if (conversation.messages[i]->msg_id == msgID) {
            return i;
        }
    }
    return std::nullopt;
}

bool isSeparatorAt(const QVConversation& conversation, std::size_t index) {
    return index < conversation.messages.size() && conversation.messages[index]->isTimeSeparator();
}

// The rows a removal takes: the message alone while a message follows it; with the separator
// before it when it ends the window or a separator follows it.
std::vector<std::size_t> rowsToRemove(const QVConversation& conversation, std::size_t index) {
    const bool messageFollows = index + 1 < conversation.messages.size() && !isSeparatorAt(conversation, index + 1);
    if (!messageFollows && index > 0 && isSeparatorAt(conversation, index - 1)) {
        return {index - 1, index};
    }
    return {index};
}

}  // namespace

bool QVChatsManager::windowHolds(const QVConversation& conversation, const std::optional<std::string>& msgID) {
    return windowIndexOf(conversation, msgID).has_value();
}

std::vector<std::shared_ptr<QVMessage>> QVChatsManager::getMessages(const QVConversation& conversation) const {
    return onChatQueue([&] { return conversation.messages; });
}

bool QVChatsManager::checkMessageExist(const QVMessage& message, const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return false;
    }
    return onChatQueue([&] {
        return windowHolds(*conversation, message.msg_id) ||
               QVDBManager::sharedInstance().checkMessageExist(message, *conversation);
    });
}

std::optional<std::vector<std::size_t>> QVChatsManager::removeMessage(
    const QVMessage& message, const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return std::nullopt;
    }
    return onChatQueue([&]() -> std::optional<std::vector<std::size_t>> {
        const std::optional<std::size_t> index = windowIndexOf(*conversation, message.msg_id);
        if (!index) {
            return std::nullopt;
        }
        const std::shared_ptr<QVMessage> removed = conversation->messages[*index];
        const std::vector<std::size_t> rows = rowsToRemove(*conversation, *index);
        auto& window = conversation->messages;
        window.erase(window.begin() + static_cast<std::ptrdiff_t>(rows.front()),
                     window.begin() + static_cast<std::ptrdiff_t>(rows.back() + 1));
        QVDBManager::sharedInstance().deleteMessage(*removed, *conversation);
        conversation->messagesCount = windowCount(*conversation);
        conversation->newestMessage = window.empty() ? nullptr : window.back();
        publishOperation(conversation, QVConversation::kOperationRemoved);
        return rows;
    });
}

void QVChatsManager::updateMessage(const QVMessage& message, const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        // A chat that is gone has no table left; writing into it would make one again.
        if (isListed(*conversation)) {
            QVDBManager::sharedInstance().updateMessage(message, *conversation);
        }
        // Its unread flag or its time may show in the chat's row.
        publishFace(*conversation);
    });
}

void QVChatsManager::readPrePageMessageToConversation(
    const std::shared_ptr<QVConversation>& conversation,
    std::function<void(std::vector<std::shared_ptr<QVMessage>>)> result) {
    if (!conversation) {
        return;
    }
    chatQueue_->async([conversation, result = std::move(result)] {
        std::vector<std::shared_ptr<QVMessage>> page =
            QVDBManager::sharedInstance().readPrePageMessageToConversation(*conversation);
        publishFace(*conversation);
        if (result) {
            result(std::move(page));
        }
    });
}

void QVChatsManager::leaveConversation(const std::shared_ptr<QVConversation>& conversation) {
    if (conversation) {
        onChatQueue([&] {
            QVDBManager::sharedInstance().leaveConversation(*conversation);
            publishFace(*conversation);
        });
    }
}

void QVChatsManager::clearMessageInConversation(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        conversation->messages.clear();
        QVDBManager::sharedInstance().deleteMessageTable(*conversation);
        conversation->messagesCount = 0;
        conversation->databaseCurCursor = 0;
        // The list must not keep showing a message that is gone.
        conversation->newestMessage = nullptr;
        publishOperation(conversation, QVConversation::kOperationCleared);
        recount();
    });
}

// --- Unread counts ---

std::int64_t QVChatsManager::windowUnreadCount(const QVConversation& conversation) {
    return std::count_if(conversation.messages.begin(), conversation.messages.end(),
                         [](const auto& message) { return message->unRead.value_or(false); });
}

std::int64_t QVChatsManager::getUnReadMsgCountInConversation(const QVConversation& conversation) const {
    return faceOf(conversation).unreadCount;
}

void QVChatsManager::recount() {
    std::int64_t total = 0;
    for (const auto& conversation : conversationsArray_.allObjects()) {
        publishFace(*conversation);
        total += windowUnreadCount(*conversation);
    }
    unreadTotal_ = total;
    publishUnreadTotal();
}

void QVChatsManager::updateUnReadMessageCount() {
    onChatQueue([&] { recount(); });
}

void QVChatsManager::updateConversationMessageToRead(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        QVDBManager& database = QVDBManager::sharedInstance();
        // A chat that is gone has no table left; writing into it would make one again.
        const bool stored = isListed(*conversation);
        for (const auto& message : conversation->messages) {
            // Only the rows whose flag changes need writing.
            if (message->unRead.value_or(false)) {
                message->unRead = false;
                if (stored) {
                    database.updateMessage(*message, *conversation);
                }
            }
        }
        recount();
    });
}

// --- Drafts ---

void QVChatsManager::sendMessageToDraft(const std::shared_ptr<QVMessage>& message,
                                        const std::shared_ptr<QVConversation>& conversation) {
    if (!message || !conversation) {
        return;
    }
    onChatQueue([&] {
        const auto& draft = conversation->draftMessage;
        const bool sameText = draft && draft->text && message->text && draft->text == message->text;
        if (sameText || indexOfSameChat(*conversation) < 0) {
            return;
        }
        conversation->draftMessage = message;
        conversation->messagesCount = windowCount(*conversation);
        QVDBManager::sharedInstance().updateConversation(*conversation);
        publishOperation(conversation, QVConversation::kOperationAdded);
        moveToFront(conversation);
    });
}

void QVChatsManager::cleanDraftMessage(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        if (!conversation->draftMessage || indexOfSameChat(*conversation) < 0) {
            return;
        }
        conversation->draftMessage = nullptr;
        conversation->messagesCount = windowCount(*conversation);
        QVDBManager::sharedInstance().updateConversation(*conversation);
        publishOperation(conversation, QVConversation::kOperationAdded);
        resetConversationOrder();
    });
}

// --- Sending again ---

void QVChatsManager::resendMessage(const std::shared_ptr<QVMessage>& message,
                                   const std::shared_ptr<QVConversation>& conversation) {
    if (!message || !conversation) {
        return;
    }
    onChatQueue([&] {
        if (indexOfSameChat(*conversation) < 0) {
            return;
        }
        message->messageState = QVMessage::kStateSending;
        QVDBManager::sharedInstance().updateMessage(*message, *conversation);
        publishMessageState(message);
        insertMessageTask(message, conversation);
    });
}

void QVChatsManager::resendLeftSending(const std::shared_ptr<QVMessage>& message,
                                       const std::shared_ptr<QVConversation>& conversation) {
    if (!message || message->messageState != QVMessage::kStateSending) {
        return;
    }
    onChatQueue([&] {
        // A message from the server or a peer is never sent from here, whatever its row says.
        if (message->incoming != false || !message->msg_id) {
            return;
        }
        if (!resentLeftSending_.insert(*message->msg_id).second) {
            return;
        }
        resendMessage(message, conversation);
    });
}

void QVChatsManager::setMessageTaskInserter(MessageTaskInserter inserter) {
    onChatQueue([&] { messageTaskInserter_ = std::move(inserter); });
}

void QVChatsManager::insertMessageTask(const std::shared_ptr<QVMessage>& message,
                                       const std::shared_ptr<QVConversation>& conversation) {
    onChatQueue([&] {
        if (messageTaskInserter_) {
            messageTaskInserter_(message, conversation);
            return;
        }
        std::shared_ptr<QVMessageTask> task = QVMessageTask::initWithMessage(message, conversation);
        task->setMessageSucceedHandle([](const auto& sent, const auto& chat) {
            QVChatsManager::sharedInstance().handleMessageSucceed(sent, chat);
        });
        task->setMessageFailedHandle([](const auto& failed, const auto& chat) {
            QVChatsManager::sharedInstance().handleMessageFailed(failed, chat);
        });
        QVTaskManager::sharedInstance().insertTask(std::move(task));
    });
}

}  // namespace quelto
