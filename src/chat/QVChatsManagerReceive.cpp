// Receiving: every chat message that reaches the client, pushed live, drained from the
// server's queue or written as a group alert line, enters here. It is stored once in its
// conversation, counted unread, and announced on the main thread.

#include "chat/QVChatsManager.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/QVDBManager.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "services/SystemSoundPlayer.h"

namespace quelto {

namespace {

// What the notice needs of a message, copied on the chat queue so that the main thread reads
// nothing the chat queue may still change.
std::shared_ptr<QVMessage> noticeCopyOf(const QVMessage& message) {
    auto copy = std::make_shared<QVMessage>(message);
    copy->media_files.clear();
    if (message.sender) {
        copy->sender = std::make_shared<QVUser>(*message.sender);
    }
    return copy;
}

}  // namespace

void QVChatsManager::receiveMessage(const nlohmann::json& messageJson, const SignInSession& session) {
    std::shared_ptr<QVMessage> message = fromJson<QVMessage>(messageJson);
    if (!message) {
        debugLog("received message does not read; dropped");
        return;
    }
    receiveMessage(message, session);
}

void QVChatsManager::receiveMessage(const std::shared_ptr<QVMessage>& message, const SignInSession& session) {
    if (!message || !isMessageSupportNow(*message)) {
        return;
    }
    if (!message->msg_id) {
        // Without an id it could be neither stored nor recognised when it comes again.
        debugLog("received message without msg_id dropped");
        return;
    }
    onChatQueue([&] {
        // In the turn that stores it: a logout's clean of the list comes in a later turn, so a
        // message of an ended sign-in is either cleaned with the list or never stored.
        if (!session.isCurrent("receiving")) {
            return;
        }
        // What it stores goes to its sign-in's database only, should a logout come meanwhile.
        const SignInSession::Scope scope(session);
        message->dropLocalOnlyFields();
        message->incoming = true;
        message->unRead = true;
        const std::shared_ptr<QVConversation> conversation = getConversationByMsg(*message);
        if (const std::shared_ptr<QVMessage> shown = conversation->messages.find(message->msg_id)) {
            storeAgainIfUnstored(*conversation, *shown);
            return;
        }
        if (!appendAndStoreReceived(message, conversation)) {
            return;
        }
        ++unreadTotal_;
        publishReceived(conversation, session);
        moveToFront(conversation);
        announceReceived(message, conversation, session);
    });
}

bool QVChatsManager::isMessageSupportNow(const QVMessage& message) {
    switch (message.content_type.value_or(-1)) {
        case QVMessage::kTextContent:
        case QVMessage::kPictureContent:
        case QVMessage::kVoiceContent:
        case QVMessage::kAlertContent:
        case QVMessage::kSharedPostContent:
        case QVMessage::kTimeContent:
            return true;
        case QVMessage::kSharedGroupContent:
            return message.getShareObjectType() == 0;
        default:
            return false;
    }
}

void QVChatsManager::insertTimeMessage(const QVMessage& message, const std::shared_ptr<QVConversation>& conversation) {
    if (!conversation) {
        return;
    }
    onChatQueue([&] {
        const std::optional<Date> date = message.sendDate();
        if (!date) {
            return;
        }
        const auto& newest = conversation->newestMessage;
        const std::optional<Date> newestDate = newest ? newest->sendDate() : std::nullopt;
        if (conversation->messages.empty() || !newestDate || QVMessage::needsTimeSeparator(*newestDate, *date)) {
            conversation->messages.push_back(QVMessage::generateTimeMessage(*date));
        }
    });
}

bool QVChatsManager::appendAndStoreReceived(const std::shared_ptr<QVMessage>& message,
                                            const std::shared_ptr<QVConversation>& conversation) {
    const std::size_t windowBefore = conversation->messages.size();
    const std::shared_ptr<QVMessage> newestBefore = conversation->newestMessage;
    const std::optional<std::int64_t> countBefore = conversation->messagesCount;
    insertTimeMessage(*message, conversation);
    conversation->newestMessage = message;
    conversation->messages.push_back(message);
    conversation->messagesCount = static_cast<std::int64_t>(conversation->messages.size());
    // The table is checked in the same transaction that stores the message.
    if (QVDBManager::sharedInstance().insertMessageUnlessStored(*message, *conversation)) {
        noteAppended(*conversation, *message->msg_id);
        boundWindow(*conversation);
        rewriteRowSoon(conversation);
        return true;
    }
    conversation->messages.truncate(windowBefore);
    conversation->newestMessage = newestBefore;
    conversation->messagesCount = countBefore;
    return false;
}

void QVChatsManager::rewriteRowSoon(const std::shared_ptr<QVConversation>& conversation) {
    if (std::find(rowsToRewrite_.begin(), rowsToRewrite_.end(), conversation) != rowsToRewrite_.end()) {
        return;
    }
    if (rowsToRewrite_.empty()) {
        chatQueue_->async([this] { rewritePendingRows(); });
    }
    rowsToRewrite_.push_back(conversation);
}

void QVChatsManager::rewritePendingRows() {
    QVDBManager::sharedInstance().updateConversations(std::exchange(rowsToRewrite_, {}));
}

void QVChatsManager::announceReceived(const std::shared_ptr<QVMessage>& message,
                                      const std::shared_ptr<QVConversation>& conversation,
                                      const SignInSession& session) {
    const ChatIdentity identity{conversation->type.value_or(QVConversation::kSingleChat),
                                conversation->fromUser ? conversation->fromUser->id : 0,
                                conversation->toUserOrGroup.value_or(0)};
    onMainThread([this, notice = noticeCopyOf(*message), identity] {
        // In this order: every message restarts an open gap, muted or not.
        const bool muted = mutedChat(identity);
        const bool gap = calculateShakeInterval();
        const bool quiet = getNoDisturbState();
        if (!muted && !quiet && gap) {
            const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
            if (user->voice.value_or(false)) {
                SystemSoundPlayer::sharedPlayer().play(SystemSound::MessageReceived);
            }
            if (user->shake.value_or(false)) {
                SystemSoundPlayer::sharedPlayer().play(SystemSound::Vibrate);
            }
        }
        if (mayNotify(muted)) {
            raiseBadgeAndShow(getLocalPushContent(*notice));
        }
    }, session);
}

}  // namespace quelto
