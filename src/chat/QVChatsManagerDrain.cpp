// The drain of the server's queue of undelivered messages, and the live messages held while it
// runs. The server keeps every message, pushed or not, until a drain hands it out, so a drain
// after a registration brings what the push missed. Live messages are newer than what a drain
// brings: they wait on the chat queue until every drain under way has ended, and each chat keeps
// the order its messages were sent in. At most kMaxHeldPushes wait there; beyond them the push
// client's payloads are not taken until the drain has ended (QVChatsManagerPush.cpp).

#include <nlohmann/json.hpp>

#include "chat/QVChatsManager.h"
#include "chat/QVMessage.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/RestCall.h"
#include "foundation/Log.h"

namespace quelto {

void QVChatsManager::readOfflineMessage(const std::string& url) {
    const SignInSession session;
    onChatQueue([this] { beginDrain(); });
    readOfflinePage(url, std::make_shared<std::unordered_set<std::string>>(), session);
}

void QVChatsManager::readOfflinePage(const std::string& url, std::shared_ptr<std::unordered_set<std::string>> seen,
                                     const SignInSession& session) {
    RestCall<QVMessageListResponse>{
        .request = {.url = url, .networkCheck = NetworkCheck::Silent},
        .onSuccess =
            [this, url, seen, session](QVMessageListResponse& page) {
                bool broughtNew = false;
                // The page is one chat-queue turn, stored with one commit.
                onChatQueue([&] {
                    QVDBManager::sharedInstance().inOneTransaction([&] {
                        for (const std::shared_ptr<QVMessage>& message : page.data) {
                            // A logout stops the drain here; receiving checks again for each message.
                            if (!session.isCurrent("message drain")) {
                                return;
                            }
                            if (message && message->msg_id && seen->insert(*message->msg_id).second) {
                                broughtNew = true;
                            }
                            routeReceivedMessage(message, session);
                        }
                    });
                });
                if (!session.isCurrent("message drain")) {
                    return;
                }
                // The same first page again, never `next`: the server drops what it handed
                // out. A server that keeps handing out the same messages ends the drain.
                if (broughtNew) {
                    readOfflinePage(url, seen, session);
                    return;
                }
                debugLog("offline messages read: ", seen->size());
                onChatQueue([this] { endDrain(); });
            },
        .completion =
            [this](const RestCall<QVMessageListResponse>::Result& result) {
                if (!result.success) {
                    // The main thread never waits for the chat queue's turn.
                    chatQueue_->async([this] { endDrain(); });
                }
            },
    }.send();
}

void QVChatsManager::beginDrain() { ++drainsUnderWay_; }

void QVChatsManager::endDrain() {
    // None under way after a logout's clean; another still brings older messages.
    if (drainsUnderWay_ == 0 || --drainsUnderWay_ > 0) {
        return;
    }
    // Held messages came before the payloads still waiting in the client; stored together.
    QVDBManager::sharedInstance().inOneTransaction([this] {
        for (const HeldPush& held : std::exchange(heldPushes_, {})) {
            routeReceivedMessage(held.message, held.session);
        }
    });
    takeWaitingPushes();
}

bool QVChatsManager::mayTakePush() const { return drainsUnderWay_ == 0 || heldPushes_.size() < kMaxHeldPushes; }

void QVChatsManager::receiveLive(const std::shared_ptr<QVMessage>& message, const SignInSession& session) {
    if (drainsUnderWay_ == 0) {
        routeReceivedMessage(message, session);
        return;
    }
    // Within the bound: no payload is taken while the held messages are at it.
    heldPushes_.push_back({message, session});
}

}  // namespace quelto
