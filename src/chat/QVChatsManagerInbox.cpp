// What the push brings, from the user's push inbox to the chats and the event handlers, and what
// a drain brings the same way. A batch of the inbox goes in two kinds of stretch, in the order
// taken: chat messages, stored in one transaction and removed from the inbox once that has
// committed; and in-app events, run on the main thread in one turn and removed (their carriers'
// ids recorded as known) only once they have run. So a kill at any moment loses nothing the
// broker counts delivered: what is not yet stored or run is still in the inbox at the next start.
// A batch whose commit failed (a full disk) stays in the inbox and is tried again after
// kInboxRetryInterval.

#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "chat/QVPushInbox.h"
#include "chat/QVPushMessage.h"
#include "core/AppSettings.h"
#include "core/SignInSession.h"
#include "core/JsonMapper.h"
#include "core/QVDBManager.h"
#include "foundation/Log.h"
#include "people/QVUser.h"

namespace quelto {

// --- Taking the inbox ---

void QVChatsManager::askInboxTake() {
    if (inboxTaking_.askTurn()) {
        chatQueue_->async([this] {
            inboxTaking_.turnBegins();
            takeInboxBatch();
        });
    }
}

bool QVChatsManager::inboxWaits() const { return drainHolds() || inboxTaking_.holds(); }

void QVChatsManager::takeInboxBatch() {
    // Live payloads come after what the drain under way brings; its end takes them. Events
    // handed on, or a failed batch waiting for its next try, take them in their turn.
    if (inboxWaits()) {
        return;
    }
    const SignInSession session;
    const std::shared_ptr<QVPushInbox> inbox = QVDBManager::sharedInstance().pushInbox();
    if (!inbox) {
        return;
    }
    const std::vector<QVPushInbox::Entry> batch = inbox->nextBatch(kMaxBatchBytes);
    if (batch.empty()) {
        // Emptied: the room its backlog took goes back a turn at a time, so what waits for the
        // chat queue goes between; an append stops it.
        if (inbox->giveBackSomeRoom()) {
            askInboxTake();
        }
        return;
    }
    const InboxStretch messages = storeMessageStretch(batch, 0, session);
    if (!messages.stored) {
        retryInboxLater(session);
        return;
    }
    // Stored for their sign-in (or known as taken); one that ended meanwhile leaves them for its
    // user's next sign-in.
    if (session.hasEnded()) {
        return;
    }
    if (messages.end > 0) {
        inbox->remove(batch[messages.end - 1].sequence);
    }
    if (messages.end == batch.size()) {
        askInboxTake();
        return;
    }
    runEventStretch(batch, messages.end, session);
}

QVChatsManager::InboxStretch QVChatsManager::storeMessageStretch(const std::vector<QVPushInbox::Entry>& batch,
                                                                 std::size_t first, const SignInSession& session) {
    std::size_t next = first;
    const bool stored = storeInOneTransaction([&] {
        for (; next < batch.size(); ++next) {
            const Arrival arrival = arrivalOfPayload(batch[next].payload);
            if (std::holds_alternative<ArrivedEvent>(arrival)) {
                // Not handed on yet: it is read again as the events' stretch begins.
                forgetInHand(std::get<ArrivedEvent>(arrival));
                return;
            }
            if (const auto* message = std::get_if<std::shared_ptr<QVMessage>>(&arrival)) {
                storeArrived(*message, session);
            }
        }
    });
    return {next, stored};
}

void QVChatsManager::runEventStretch(const std::vector<QVPushInbox::Entry>& batch, std::size_t first,
                                     const SignInSession& session) {
    std::vector<ArrivedEvent> events;
    std::size_t next = first;
    for (; next < batch.size(); ++next) {
        Arrival arrival = arrivalOfPayload(batch[next].payload);
        if (std::holds_alternative<std::shared_ptr<QVMessage>>(arrival)) {
            break;
        }
        if (auto* event = std::get_if<ArrivedEvent>(&arrival)) {
            event->sequence = batch[next].sequence;
            events.push_back(std::move(*event));
        }
    }
    inboxTaking_.eventsRunning(true);
    const std::int64_t through = batch[next - 1].sequence;
    handOnEvents(std::move(events), session, [this, through, session](bool recorded) {
        if (!session.isCurrent("push events")) {
            return;
        }
        inboxTaking_.eventsRunning(false);
        if (!recorded) {
            retryInboxLater(session);
            return;
        }
        if (const std::shared_ptr<QVPushInbox> inbox = QVDBManager::sharedInstance().pushInbox()) {
            inbox->remove(through);
        }
        askInboxTake();
    });
}

void QVChatsManager::retryInboxLater(const SignInSession& session) {
    debugLog("push inbox: what it holds could not be stored now; tried again in ",
             std::chrono::duration_cast<std::chrono::seconds>(kInboxRetryInterval).count(), " s");
    inboxTaking_.retryWaiting(true);
    chatQueue_->after(kInboxRetryInterval, [this, session] {
        if (session.hasEnded()) {
            return;
        }
        inboxTaking_.retryWaiting(false);
        takeInboxBatch();
    });
}

// --- What a payload or a message comes to ---

void QVChatsManager::receiveTask(const std::string& payload, const SignInSession& session) {
    onChatQueue([&] {
        Arrival arrival = arrivalOfPayload(payload);
        if (auto* message = std::get_if<std::shared_ptr<QVMessage>>(&arrival)) {
            storeArrived(*message, session);
        } else if (auto* event = std::get_if<ArrivedEvent>(&arrival)) {
            handOnEvents({std::move(*event)}, session);
        }
    });
}

void QVChatsManager::routeReceivedMessage(const std::shared_ptr<QVMessage>& message, const SignInSession& session) {
    Arrival arrival = arrivalOfMessage(message);
    if (auto* chatMessage = std::get_if<std::shared_ptr<QVMessage>>(&arrival)) {
        storeArrived(*chatMessage, session);
    } else if (auto* event = std::get_if<ArrivedEvent>(&arrival)) {
        handOnEvents({std::move(*event)}, session);
    }
}

QVChatsManager::Arrival QVChatsManager::arrivalOfPayload(const std::string& payload) {
    if (payload.size() > PushClient::kMaxPayloadBytes) {
        debugLog("push payload of ", payload.size(), " bytes refused");
        return {};
    }
    const std::shared_ptr<QVPushMessage> push = fromJsonText<QVPushMessage>(payload);
    if (!push) {
        debugLog("push payload does not read; dropped");
        return {};
    }
    switch (push->type) {
        case QVPushMessage::kInAppEvent:
            return ArrivedEvent{push, std::nullopt, {}};
        case QVPushMessage::kChatMessage:
            return arrivalOfMessage(push->data ? fromJson<QVMessage>(*push->data) : nullptr);
        default:
            return {};
    }
}

QVChatsManager::Arrival QVChatsManager::arrivalOfMessage(const std::shared_ptr<QVMessage>& message) {
    if (!message) {
        return {};
    }
    const std::shared_ptr<QVPushMessage> event = carriedEvent(*message);
    if (!event) {
        return message;
    }
    if (!isServiceCarrier(*message)) {
        // A peer's message must not act as the service: it could log the user out or delete
        // friends and groups. Nor is it shown, since it reads as raw JSON.
        debugLog("event carried by a peer's message refused");
        return {};
    }
    ArrivedEvent arrived{event, message->msg_id, QVKnownMessageIDs::chatOf(*message)};
    if (arrived.msgID) {
        // Known once it has run; until then a second copy is the same event in hand.
        const std::string key = QVKnownMessageIDs::keyOf(arrived.chat, *arrived.msgID);
        if (knownMessages_.isKnown(arrived.chat, *arrived.msgID) || !inboxTaking_.takeInHand(key)) {
            debugLog("message delivered again; taken once");
            return {};
        }
    }
    return arrived;
}

void QVChatsManager::forgetInHand(const ArrivedEvent& event) {
    if (event.msgID) {
        inboxTaking_.letGo(QVKnownMessageIDs::keyOf(event.chat, *event.msgID));
    }
}

std::shared_ptr<QVPushMessage> QVChatsManager::carriedEvent(const QVMessage& message) {
    if (message.content_type != QVMessage::kAlertContent || !message.text ||
        message.text->size() > PushClient::kMaxPayloadBytes) {
        return nullptr;
    }
    return fromJsonText<QVPushMessage>(*message.text);
}

bool QVChatsManager::isServiceCarrier(const QVMessage& message) {
    if (!message.sender) {
        return true;
    }
    const std::optional<std::int64_t> systemAccount = AppSettings::sharedInstance().pushSystemAccountID;
    return systemAccount && message.sender->id == *systemAccount;
}

void QVChatsManager::storeArrived(const std::shared_ptr<QVMessage>& message, const SignInSession& session) {
    if (takenFirstTime(*message, session)) {
        receiveMessage(message, session);
    }
}

bool QVChatsManager::takenFirstTime(const QVMessage& message, const SignInSession& session) {
    if (!message.msg_id) {
        return true;
    }
    if (!session.isCurrent("receiving")) {
        return false;
    }
    // Recorded in its own sign-in's database, should a logout come meanwhile.
    const SignInSession::Scope scope(session);
    if (knownMessages_.firstTime(QVKnownMessageIDs::chatOf(message), *message.msg_id)) {
        return true;
    }
    debugLog("message delivered again; taken once");
    return false;
}

// --- Events ---

void QVChatsManager::handOnEvents(std::vector<ArrivedEvent> events, const SignInSession& session,
                                  std::function<void(bool recorded)> afterwards) {
    auto handed = std::make_shared<std::vector<ArrivedEvent>>(std::move(events));
    onMainThread(
        [this, handed, session, afterwards = std::move(afterwards)] {
            for (const ArrivedEvent& event : *handed) {
                runEvent(event);
            }
            // The main thread never waits for the chat queue's turn.
            chatQueue_->async([this, handed, session, afterwards] {
                const bool recorded = recordCarriers(*handed, session);
                if (afterwards) {
                    afterwards(recorded);
                }
            });
        },
        session);
}

bool QVChatsManager::recordCarriers(const std::vector<ArrivedEvent>& events, const SignInSession& session) {
    for (const ArrivedEvent& event : events) {
        forgetInHand(event);
    }
    if (!session.isCurrent("push events")) {
        return false;
    }
    const SignInSession::Scope scope(session);
    return QVDBManager::sharedInstance().inOneTransaction([&] {
        for (const ArrivedEvent& event : events) {
            // An event run by hand (no chat) has no carrier to record.
            if (event.msgID && !event.chat.empty()) {
                knownMessages_.remember(event.chat, *event.msgID);
            }
        }
    });
}

// --- A batch that did not commit ---

void QVChatsManager::noteAppended(const QVConversation& conversation, const std::string& msgID) {
    inboxTaking_.noteAppended(conversation.id + "|" + msgID);
}

bool QVChatsManager::storeInOneTransaction(const std::function<void()>& work) {
    inboxTaking_.transactionBegins();
    const bool stored = QVDBManager::sharedInstance().inOneTransaction(work);
    const std::size_t unstored = inboxTaking_.transactionEnded(stored);
    if (!stored) {
        debugLog("messages could not be stored: ", unstored, " shown are stored when they come again");
    }
    return stored;
}

void QVChatsManager::storeAgainIfUnstored(const QVConversation& conversation, const QVMessage& shown) {
    if (!inboxTaking_.takeUnstored(conversation.id + "|" + shown.msg_id.value_or(""))) {
        return;
    }
    QVDBManager::sharedInstance().insertMessageUnlessStored(shown, conversation);
    noteAppended(conversation, shown.msg_id.value_or(""));
}

}  // namespace quelto
