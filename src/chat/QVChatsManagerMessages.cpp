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

// Forgets the screens gone, and `screen` too.
void forgetScreen(std::vector<std::weak_ptr<const void>>& shownBy, const std::weak_ptr<const void>& screen) {
    std::erase_if(shownBy, [&](const auto& holder) {
        return holder.expired() || (!holder.owner_before(screen) && !screen.owner_before(holder));
    });
}

}  // namespace

std::vector<std::shared_ptr<QVMessage>> QVChatsManager::getMessages(const QVConversation& conversation) const {
    return onChatQueue([&] { return conversation.messages.entries(); });
}

bool QVChatsManager::checkMessageExist(const QVMessage& message, const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return false;
    }
    return onChatQueue([&] {
        return conversation->messages.holds(message.msg_id) ||
               QVDBManager::sharedInstance().checkMessageExist(message, *conversation);
    });
}

std::optional<std::vector<std::size_t>> QVChatsManager::removeMessage(
    const QVMessage& message, const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return std::nullopt;
    }
    return onChatQueue([&]() -> std::optional<std::vector<std::size_t>> {
        QVChatWindow& window = conversation->messages;
        const std::optional<std::size_t> index = window.indexOf(message.msg_id);
        if (!index) {
            removeMessageLeftWindow(message, conversation);
            return std::nullopt;
        }
        const std::shared_ptr<QVMessage> removed = window[*index];
        const bool wasUnread = removed->unRead.value_or(false);
        const std::vector<std::size_t> rows = QVChatWindow::rowsToRemove(
            *index, window.size(), [&](std::size_t row) { return window[row]->isTimeSeparator(); });
        window.erase(rows.front(), rows.back() + 1);
        QVDBManager::sharedInstance().deleteMessage(*removed, *conversation);
        conversation->messagesCount = windowCount(*conversation);
        conversation->newestMessage = window.empty() ? nullptr : window.back();
        messageRemoved(conversation, wasUnread);
        return rows;
    });
}

void QVChatsManager::removeMessageLeftWindow(const QVMessage& message,
                                             const std::shared_ptr<QVConversation>& conversation) {
    // A chat that is gone has no table left; deleting from it would make one again.
    if (!isListed(*conversation)) {
        return;
    }
    const std::optional<QVDBManager::DeletedRow> deleted =
        QVDBManager::sharedInstance().deleteMessage(message, *conversation);
    if (!deleted) {
        return;
    }
    // What left the window lies before the cursor: one row fewer there, so the next older page
    // still ends right before the window.
    conversation->databaseCurCursor = std::max<std::int64_t>(conversation->databaseCurCursor - 1, 0);
    // An older unread row no count held (it left before the chat was opened) takes none away.
    messageRemoved(conversation, deleted->countedLeft && conversation->messages.forgetGoneUnread());
}

void QVChatsManager::messageRemoved(const std::shared_ptr<QVConversation>& conversation, bool countedUnread) {
    publishOperation(conversation, QVConversation::kOperationRemoved);
    if (countedUnread) {
        unreadChanged(*conversation, -1);
    }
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

// --- The window's bound ---

void QVChatsManager::holdWindow(const std::shared_ptr<QVConversation>& conversation, std::weak_ptr<const void> screen,
                                bool showingNewest) {
    onChatQueue([&] {
        forgetScreen(conversation->shownBy, screen);
        conversation->shownBy.push_back(std::move(screen));
        if (showingNewest) {
            trimWindow(*conversation);
        }
    });
}

void QVChatsManager::releaseWindow(const std::shared_ptr<QVConversation>& conversation,
                                   const std::weak_ptr<const void>& screen) {
    onChatQueue([&] {
        forgetScreen(conversation->shownBy, screen);
        boundWindow(*conversation);
    });
}

void QVChatsManager::boundWindow(QVConversation& conversation) {
    forgetScreen(conversation.shownBy, {});
    if (conversation.shownBy.empty()) {
        trimWindow(conversation);
    }
}

void QVChatsManager::trimWindow(QVConversation& conversation) {
    if (conversation.messages.messageCount() <= kMaxWindowMessages) {
        return;
    }
    // What goes stays in the table, right before the cursor: the next older page.
    conversation.databaseCurCursor += static_cast<std::int64_t>(conversation.messages.trimTo(kWindowMessages));
    conversation.messagesCount = windowCount(conversation);
    publishFace(conversation);
}

// --- Unread counts ---

std::int64_t QVChatsManager::getUnReadMsgCountInConversation(const QVConversation& conversation) const {
    return faceOf(conversation).unreadCount;
}

void QVChatsManager::recount() {
    std::int64_t total = 0;
    for (const auto& conversation : conversationsArray_.allObjects()) {
        conversation->messages.recountUnread();
        publishFace(*conversation);
        total += conversation->messages.unreadCount();
    }
    unreadTotal_ = total;
    publishUnreadTotal();
}

void QVChatsManager::unreadChanged(const QVConversation& conversation, std::int64_t delta) {
    if (isListed(conversation)) {
        unreadTotal_ += delta;
        publishUnreadTotal();
    }
}

void QVChatsManager::updateUnReadMessageCount() {
    onChatQueue([&] { recount(); });
}

void QVChatsManager::markMessageRead(const std::shared_ptr<QVMessage>& message,
                                     const std::shared_ptr<QVConversation>& conversation) {
    if (!message || !conversation) {
        return;
    }
    onChatQueue([&] {
        if (!conversation->messages.markRead(*message)) {
            return;
        }
        // A chat that is gone has no table left; writing into it would make one again.
        if (isListed(*conversation)) {
            QVDBManager::sharedInstance().updateMessage(*message, *conversation);
        }
        publishFace(*conversation);
        unreadChanged(*conversation, -1);
    });
}

void QVChatsManager::updateConversationMessageToRead(const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        QVChatWindow& window = conversation->messages;
        const std::int64_t leftUnread = window.unreadLeft();
        const QVChatWindow::Entries nowRead = window.markAllRead();
        // Only what was unread: the window's rows and those that left it unread, which the next
        // start or an older page would read unread again. A chat with nothing unread reads none
        // of its table. A chat that is gone has no table left; writing into it would make one
        // again.
        if (isListed(*conversation) && (!nowRead.empty() || leftUnread > 0)) {
            QVDBManager::sharedInstance().markMessagesRead(*conversation, nowRead, leftUnread);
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
        const QVMessageSendLines::Send send{message, conversation};
        if (sendLines_.add(send)) {
            startMessageTask(send);
        }
    });
}

void QVChatsManager::startMessageTask(const QVMessageSendLines::Send& send) {
    std::shared_ptr<QVMessageTask> task = QVMessageTask::initWithMessage(send.message, send.conversation);
    task->setMessageSucceedHandle([](const auto& sent, const auto& chat) {
        QVChatsManager::sharedInstance().handleMessageSucceed(sent, chat);
    });
    task->setMessageFailedHandle([](const auto& failed, const auto& chat) {
        QVChatsManager::sharedInstance().handleMessageFailed(failed, chat);
    });
    // The task may go on any thread, also while the world ends: only a live chat queue hears.
    task->setMessageEndedHandle([queue = std::weak_ptr<DispatchQueue>(chatQueue_), message = send.message] {
        const std::shared_ptr<DispatchQueue> chatQueue = queue.lock();
        if (!chatQueue) {
            return;
        }
        auto ended = [message] { QVChatsManager::sharedInstance().messageSendEnded(message); };
        if (chatQueue->isCurrent()) {
            ended();
        } else {
            chatQueue->async(std::move(ended));
        }
    });
    QVTaskManager::sharedInstance().insertTask(std::move(task));
}

void QVChatsManager::messageSendEnded(const std::shared_ptr<QVMessage>& message) {
    if (const std::optional<QVMessageSendLines::Send> next = sendLines_.ended(message)) {
        startMessageTask(*next);
    }
}

}  // namespace quelto
