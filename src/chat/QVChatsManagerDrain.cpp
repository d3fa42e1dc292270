// The drain of the server's queue of undelivered messages. The server keeps every message,
// pushed or not, until a drain hands it out, so a drain after a registration brings what the push
// missed. One drain runs at a time: one asked for while another runs runs once after it, however
// often it was asked. Live messages are newer than what a drain brings: from a registration until
// the last drain asked has ended they wait in the push inbox, then go in the order they came, so
// each chat keeps the order its messages were sent in. Every chat-queue turn here stores about
// kMaxBatchBytes at most, so what waits for the chat queue (a send) waits one batch.

#include <nlohmann/json.hpp>

#include "chat/QVChatsManager.h"
#include "chat/QVMessage.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/RestCall.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// What storing a message costs, about: its text, which dominates, and the rest of its row.
constexpr std::size_t kMessageRowBytes = 512;

std::size_t approximateBytes(const QVMessage& message) {
    return kMessageRowBytes + (message.text ? message.text->size() : 0);
}

}  // namespace

void QVChatsManager::readOfflineMessage(const std::string& url) {
    const SignInSession session;
    onChatQueue([&] { askDrain(url, session); });
}

void QVChatsManager::askDrain(const std::string& url, const SignInSession& session) {
    if (drainRunning_) {
        nextDrain_ = AskedDrain{url, session};
        return;
    }
    drainRunning_ = true;
    readOfflinePage(url, std::make_shared<std::unordered_set<std::string>>(), session);
}

void QVChatsManager::readOfflinePage(const std::string& url, std::shared_ptr<std::unordered_set<std::string>> seen,
                                     const SignInSession& session) {
    RestCall<QVMessageListResponse>{
        .request = {.url = url, .networkCheck = NetworkCheck::Silent},
        .onSuccess =
            [this, url, seen, session](QVMessageListResponse& page) {
                const bool broughtNew = storeDrainedPage(page.data, *seen, session);
                if (!session.isCurrent("message drain")) {
                    return;
                }
                // The same first page again, never `next`: the server drops what it handed
                // out. A server that keeps handing out the same messages ends the drain.
                if (broughtNew) {
                    readOfflinePage(url, seen, session);
                    return;
                }
                onChatQueue([&] {
                    // Read to its end: nothing older than the ids kept without a chat comes now.
                    if (session.isCurrent("message drain")) {
                        const SignInSession::Scope scope(session);
                        knownMessages_.retireEarlier();
                    }
                    drainEnded(session);
                });
                // Once it has ended: what it held has started to go.
                debugLog("offline messages read: ", seen->size());
            },
        .completion =
            [this, session](const RestCall<QVMessageListResponse>::Result& result) {
                if (!result.success) {
                    // The main thread never waits for the chat queue's turn.
                    chatQueue_->async([this, session] { drainEnded(session); });
                }
            },
    }.send();
}

bool QVChatsManager::storeDrainedPage(const std::vector<std::shared_ptr<QVMessage>>& page,
                                      std::unordered_set<std::string>& seen, const SignInSession& session) {
    bool broughtNew = false;
    // A batch a chat-queue turn, each stored with one commit.
    for (std::size_t next = 0; next < page.size() && session.isCurrent("message drain");) {
        onChatQueue([&] {
            storeInOneTransaction([&] {
                std::size_t bytes = 0;
                while (next < page.size() && bytes < kMaxBatchBytes && session.isCurrent("message drain")) {
                    const std::shared_ptr<QVMessage>& message = page[next++];
                    if (!message) {
                        continue;
                    }
                    bytes += approximateBytes(*message);
                    if (message->msg_id && seen.insert(*message->msg_id).second) {
                        broughtNew = true;
                    }
                    routeReceivedMessage(message, session);
                }
            });
        });
    }
    return broughtNew;
}

void QVChatsManager::drainEnded(const SignInSession& session) {
    // A logout's clean has forgotten the drains of its sign-in.
    if (session.hasEnded() || !drainRunning_) {
        return;
    }
    drainRunning_ = false;
    if (std::optional<AskedDrain> next = std::exchange(nextDrain_, std::nullopt)) {
        askDrain(next->url, next->session);
        return;
    }
    takeInboxBatch();
}

void QVChatsManager::registrationAnswered(bool registered, const SignInSession& session) {
    if (session.hasEnded()) {
        return;
    }
    if (registered) {
        askDrain(NetWorkCore::urlWithPath(kOfflineMessagePath), session);
    }
    if (registrationsAwaited_ > 0) {
        --registrationsAwaited_;
    }
    takeInboxBatch();
}

bool QVChatsManager::drainHolds() const { return drainRunning_ || nextDrain_ || registrationsAwaited_ > 0; }

}  // namespace quelto
