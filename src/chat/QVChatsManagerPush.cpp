// The push client: started, stopped and watched on the main thread, following the network, and
// its identifier registered with the API server, a drain following each registration
// (QVChatsManagerDrain.cpp). Its reports go through PushReports, one per client, which moves
// them onto the chat queue, takes each payload from the client only when the chat queue has room
// for it, and drops them once that client has been stopped or its sign-in has ended.

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat/QVChatsManager.h"
#include "chat/QVMessage.h"
#include "chat/QVPushMessage.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/RestCall.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "people/QVUser.h"
#include "services/PushClientDelegate.h"
#include "services/Reachability.h"

namespace quelto {

// One client's reports. The client reports on its own thread; every report is handled on the chat
// queue (a failure on the main thread, where the client's status lives) only while this client
// is the running one. A payload's bytes stay with the client until the chat queue takes them, in
// the order they came, under the lock and only while the manager has room (mayTakePushFrom): the
// client stops reading from the broker while it keeps its most, so what waits is bounded and
// nothing is dropped for the count.
//
// A client stopped while its sign-in lasts (it failed and is replaced, or the network went) is
// retired rather than forgotten: the payloads it kept, already acknowledged to its broker, move
// into its reports before it goes and are still taken, in order and before any of the next
// client's. At a logout they are dropped with the sign-in.
class QVChatsManager::PushReports : public PushClientDelegate, public std::enable_shared_from_this<PushReports> {
public:
    // Made on the main thread; its payloads belong to the sign-in current then. `number` tells
    // the manager's clients apart.
    PushReports(QVChatsManager& manager, std::uint64_t number) : manager_(manager), number_(number) {}

    const SignInSession& session() const { return session_; }

    // Makes the client under the lock, so a payload reported while it is being made waits.
    std::unique_ptr<PushClient> attach(const std::function<std::unique_ptr<PushClient>(PushClientDelegate&)>& make) {
        std::lock_guard hold(mutex_);
        std::unique_ptr<PushClient> client = make(*this);
        client_ = client.get();
        return client;
    }

    // Before the client is destroyed: nothing it reports from now on is handled, and what it
    // kept is dropped.
    void detach() {
        std::lock_guard hold(mutex_);
        client_ = nullptr;
        live_ = false;
        retired_ = false;
        pending_.clear();
    }

    // Before the client is destroyed, while its sign-in lasts: the bytes of every payload it kept
    // move here (and those it reports while it goes come with their bytes), so they are still
    // taken once it has gone; nothing else it reports is handled.
    void retire() {
        {
            std::lock_guard hold(mutex_);
            retired_ = true;
            for (Pending& payload : pending_) {
                if (!payload.bytes && client_) {
                    payload.bytes = client_->takePayload(payload.id);
                }
            }
            std::erase_if(pending_, [](const Pending& payload) { return !payload.bytes; });
        }
        askTakeTurn();
    }

    // Once the retired client has been destroyed.
    void forgetClient() {
        std::lock_guard hold(mutex_);
        client_ = nullptr;
    }

    void pushClientDidRegister(const std::string& clientID) override {
        onChatQueueWhileRunning([clientID, number = number_, session = session_](QVChatsManager& manager) {
            manager.didRegisterClientTask(clientID, number, session);
        });
    }

    // A chat-queue turn takes the payloads reported before it together: a burst is stored in
    // batches, not one turn and one commit a payload.
    void pushClientDidReceivePayload(const std::string& payloadID) override {
        {
            std::lock_guard hold(mutex_);
            if (!live_) {
                return;
            }
            // Going: its bytes are taken now, while the client that keeps them is still there.
            std::optional<std::string> bytes =
                retired_ && client_ ? client_->takePayload(payloadID) : std::optional<std::string>();
            if (retired_ && !bytes) {
                return;
            }
            pending_.push_back({payloadID, std::move(bytes)});
        }
        askTakeTurn();
    }

    // After its reading waited for payloads to be taken (reported once a held stretch): the
    // broker may have dropped some meanwhile, so the server's queue is read, once after the
    // drain under way if there is one.
    void pushClientDidResumeReading() override {
        onChatQueueWhileRunning([this](QVChatsManager& manager) {
            if (session_.isCurrent("drain after held pushes")) {
                manager.askDrain(NetWorkCore::urlWithPath(kOfflineMessagePath), session_);
            }
        });
    }

    // The client's status is its own: its failure goes straight to the main thread, whatever
    // waits on the chat queue.
    void pushClientDidFail(const std::string& error) override {
        debugLog("push client error: ", error);
        if (!isRunning()) {
            return;
        }
        session_.onMainThread([self = shared_from_this()] { self->manager_.clientFailed(self->number_); });
    }

    void pushClientDidSendMessage(const std::string& messageID, int result) override {
        debugLog("push message ", messageID, " sent: ", result);
    }

    // Chat queue: one batch of the payloads reported and not yet taken, oldest first, while the
    // manager has room for this client's, stored in one transaction; the rest in a later turn, so
    // what else waits on the chat queue (a send) goes between batches. Without room, it waits
    // for it in line behind the clients that waited first (takeWaitingPushes).
    void takeWhileRoom(QVChatsManager& manager) {
        if (!hasPending()) {
            manager.stopWaitingForRoom(*this);
            return;
        }
        if (!manager.mayTakePushFrom(*this)) {
            manager.waitForRoom(shared_from_this());
            return;
        }
        QVDBManager::sharedInstance().inOneTransaction([&] { takeBatch(manager); });
        if (hasPending()) {
            askTakeTurn();
        } else {
            manager.stopWaitingForRoom(*this);
        }
    }

private:
    struct Pending {
        std::string id;
        // Taken from the client already (a retired client's).
        std::optional<std::string> bytes;
    };

    // A turn that takes what was reported until then, unless one is asked already.
    void askTakeTurn() {
        {
            std::lock_guard hold(mutex_);
            if (std::exchange(takeTurnAsked_, true)) {
                return;
            }
        }
        manager_.chatQueue().async([self = shared_from_this()] {
            {
                std::lock_guard hold(self->mutex_);
                self->takeTurnAsked_ = false;
            }
            self->takeWhileRoom(self->manager_);
        });
    }

    // Payloads while there is room, up to kMaxBatchBytes of them (at least one).
    void takeBatch(QVChatsManager& manager) {
        std::size_t bytesTaken = 0;
        while (bytesTaken < kMaxBatchBytes && manager.mayTakePush()) {
            std::optional<std::string> bytes;
            if (!takeFirst(bytes)) {
                return;
            }
            if (bytes) {
                bytesTaken += bytes->size();
                manager.receiveTask(*bytes, session_);
            }
        }
    }

    // The oldest payload's bytes (none when the client no longer has them); false when none
    // waits or the reports have been detached.
    bool takeFirst(std::optional<std::string>& bytes) {
        std::lock_guard hold(mutex_);
        if (!live_ || pending_.empty()) {
            return false;
        }
        Pending first = std::move(pending_.front());
        pending_.pop_front();
        bytes = first.bytes ? std::move(first.bytes) : client_ ? client_->takePayload(first.id) : std::nullopt;
        return true;
    }

    bool hasPending() const {
        std::lock_guard hold(mutex_);
        return live_ && !pending_.empty();
    }

    bool isRunning() const {
        std::lock_guard hold(mutex_);
        return live_ && !retired_;
    }

    // Reports other than payloads: handled only while this is the running client.
    void onChatQueueWhileRunning(std::function<void(QVChatsManager&)> work) {
        manager_.chatQueue().async([self = shared_from_this(), work = std::move(work)] {
            if (!self->isRunning()) {
                debugLog("push report dropped: its client has been stopped");
                return;
            }
            work(self->manager_);
        });
    }

    QVChatsManager& manager_;
    const std::uint64_t number_;
    const SignInSession session_;
    mutable std::mutex mutex_;
    // Under the lock: the client, the state of the reports, the payloads reported and not yet
    // taken (oldest first), and whether a turn to take them is asked already.
    PushClient* client_ = nullptr;
    bool live_ = true;
    bool retired_ = false;
    std::deque<Pending> pending_;
    bool takeTurnAsked_ = false;
};

QVChatsManager::~QVChatsManager() {
    // The client's reports stop before the manager goes.
    if (pushReports_) {
        pushReports_->detach();
    }
    pusher_.reset();
}

void QVChatsManager::setPusherStatus(std::int64_t status) {
    onMainThread([this, status] { pusherStatus.set(status); });
}

// --- The client's life ---

void QVChatsManager::startGeTui() {
    const SignInSession present = SignInSession::present();
    // A client receives for the sign-in it was made in: made while signed out it would receive
    // for nobody, and one of an earlier sign-in gives way to one of this.
    if (!present.isSignIn()) {
        debugLog("push client not started: nobody is signed in");
        return;
    }
    if (pusher_ && pushReports_->session() == present) {
        return;
    }
    stopGeTui();
    auto reports = std::make_shared<PushReports>(*this, ++pushersMade_);
    pusher_ = reports->attach([](PushClientDelegate& delegate) {
        // Under the identifier an earlier client of this sign-in registered, so what the service
        // kept for that one comes to this one.
        return PushService::sharedInstance().makeClient(AppSettings::sharedInstance().pushCredentials(),
                                                        kAppVersionForPush, delegate,
                                                        GlobalData::sharedInstance().clientID());
    });
    if (!pusher_) {
        debugLog("push client could not be made");
        return;
    }
    pushReports_ = std::move(reports);
    pusherFailed_ = false;
    debugLog("push client started");
    setPusherStatus(1);
    startPushWatchTimer();
}

void QVChatsManager::stopGeTui() {
    if (pusher_) {
        const std::shared_ptr<PushReports> reports = std::move(pushReports_);
        if (reports->session().hasEnded()) {
            reports->detach();
            pusher_.reset();
        } else {
            reports->retire();
            pusher_.reset();
            reports->forgetClient();
        }
        setPusherStatus(0);
        debugLog("push client stopped");
    }
    stopPushWatchTimer();
}

void QVChatsManager::registerTokenToGeTui(const std::string& deviceToken) {
    startGeTui();
    if (pusher_) {
        pusher_->registerDeviceToken(deviceToken);
    }
}

void QVChatsManager::startPushWatchTimer() {
    stopPushWatchTimer();
    pusherWatchTimer_ = Timer::scheduled(kPushWatchInterval, true, [this] { pushWatchAction(); });
}

void QVChatsManager::stopPushWatchTimer() {
    if (pusherWatchTimer_) {
        pusherWatchTimer_->invalidate();
        pusherWatchTimer_.reset();
    }
}

void QVChatsManager::pushWatchAction() {
    if (!pusherFailed_) {
        if (pusherStatus.get() == 2) {
            return;
        }
        // Its identifier is being registered: that request's answer (or its time-out) decides. A
        // new client would only register anew, and on a slow machine be replaced in its turn.
        if (pusherStatus.get() == 1 && pusherRegistering_ != 0 && pusherRegistering_ == pushersMade_) {
            debugLog("push client left to its registration's answer");
            return;
        }
    }
    stopGeTui();
    registerTokenToGeTui(GlobalData::sharedInstance().deviceToken().value_or(""));
}

void QVChatsManager::clientFailed(std::uint64_t client) {
    // A client replaced meanwhile says nothing of the running one.
    if (!pusher_ || client != pushersMade_) {
        return;
    }
    pusherFailed_ = true;
    pusherStatus.set(0);
}

void QVChatsManager::followReachability(bool reachable) {
    if (reachable) {
        // A running client keeps its status: only its registration or its failure changes it.
        registerTokenToGeTui(GlobalData::sharedInstance().deviceToken().value_or(""));
        return;
    }
    setPusherStatus(0);
    stopGeTui();
}

// --- Registration with the API server ---

void QVChatsManager::didRegisterClientTask(const std::string& clientID, std::uint64_t client,
                                           const SignInSession& session) {
    // Registered for the sign-in the client was made in, never for the next one.
    if (!session.isSignIn() || !session.isCurrent("push client registration")) {
        return;
    }
    const SignInSession::Scope scope(session);
    GlobalData& global = GlobalData::sharedInstance();
    global.setClientID(clientID);
    registerPush(clientID, client);
    global.saveCurrentUserInformation();
}

void QVChatsManager::registerPush(const std::optional<std::string>& clientID, std::uint64_t client) {
    if (!clientID || clientID->empty()) {
        return;
    }
    // The server may push to the new identifier before its answer comes: those messages wait
    // for the drain that follows, which brings older ones.
    onChatQueue([this] { ++registrationsAwaited_; });
    if (client != 0) {
        onMainThread([this, client] { pusherRegistering_ = client; });
    }
    RestCall<RegisterPushResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/setting/push/"),
                    .parameters = {{"client_id", *clientID}},
                    .networkCheck = NetworkCheck::Silent},
        .completion =
            [this, session = SignInSession(), client](const RestCall<RegisterPushResponse>::Result& result) {
                if (pusherRegistering_ == client) {
                    pusherRegistering_ = 0;
                }
                // The answer for a client replaced meanwhile, or one that has failed since, says
                // nothing of the running one.
                if ((client == 0 || client == pushersMade_) && !pusherFailed_) {
                    if (result.success) {
                        pusherStatus.set(2);
                    } else if (result.failure != RestRule::Failure::NoNetwork && !result.cancelled()) {
                        pusherStatus.set(0);
                    }
                }
                // The main thread never waits for the chat queue's turn.
                chatQueue_->async([this, session, registered = result.success] {
                    registrationAnswered(registered, session);
                });
            },
    }.send();
}

void QVChatsManager::ungisterPush(const std::optional<std::string>& clientID) {
    if (!clientID || clientID->empty()) {
        return;
    }
    RestCall<RegisterPushResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/account/logout/"),
                    .parameters = {{"client_id", *clientID}},
                    .networkCheck = NetworkCheck::Silent},
    }.send();
}

void QVChatsManager::unregisterClientID() {
    GlobalData& global = GlobalData::sharedInstance();
    ungisterPush(global.clientID());
    // The broker may still keep messages of this sign-in for the identifier: the next sign-in's
    // client gets one of its own.
    global.forgetClientID();
}

// --- Payloads ---

bool QVChatsManager::mayTakePushFrom(const PushReports& reports) const {
    return mayTakePush() && (reportsWaitingForRoom_.empty() || reportsWaitingForRoom_.front().get() == &reports);
}

void QVChatsManager::waitForRoom(const std::shared_ptr<PushReports>& reports) {
    if (std::find(reportsWaitingForRoom_.begin(), reportsWaitingForRoom_.end(), reports) ==
        reportsWaitingForRoom_.end()) {
        reportsWaitingForRoom_.push_back(reports);
    }
}

void QVChatsManager::stopWaitingForRoom(const PushReports& reports) {
    const bool wasFirst = !reportsWaitingForRoom_.empty() && reportsWaitingForRoom_.front().get() == &reports;
    std::erase_if(reportsWaitingForRoom_, [&](const auto& waiting) { return waiting.get() == &reports; });
    // The next in line goes on in a turn of its own.
    if (wasFirst && !reportsWaitingForRoom_.empty()) {
        chatQueue_->async([this] { takeWaitingPushes(); });
    }
}

void QVChatsManager::takeWaitingPushes() {
    if (!reportsWaitingForRoom_.empty()) {
        const std::shared_ptr<PushReports> first = reportsWaitingForRoom_.front();
        first->takeWhileRoom(*this);
    }
}

void QVChatsManager::receiveTask(const std::string& payload, const SignInSession& session) {
    onChatQueue([&] {
        if (payload.size() > kMaxPushPayloadBytes) {
            debugLog("push payload of ", payload.size(), " bytes refused");
            return;
        }
        const std::shared_ptr<QVPushMessage> push = fromJsonText<QVPushMessage>(payload);
        if (!push) {
            debugLog("push payload does not read; dropped");
            return;
        }
        switch (push->type) {
            case QVPushMessage::kInAppEvent:
                handInAppPushByAction(*push, std::nullopt, session);
                return;
            case QVPushMessage::kChatMessage:
                if (auto message = push->data ? fromJson<QVMessage>(*push->data) : nullptr) {
                    receiveLive(message, session);
                }
                return;
            default:
                return;
        }
    });
}

std::shared_ptr<QVPushMessage> QVChatsManager::carriedEvent(const QVMessage& message) {
    if (message.content_type != QVMessage::kAlertContent || !message.text ||
        message.text->size() > kMaxPushPayloadBytes) {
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

void QVChatsManager::routeReceivedMessage(const std::shared_ptr<QVMessage>& message, const SignInSession& session) {
    if (!message || !takenFirstTime(*message, session)) {
        return;
    }
    if (const std::shared_ptr<QVPushMessage> event = carriedEvent(*message)) {
        if (!isServiceCarrier(*message)) {
            // A peer's message must not act as the service: it could log the user out or
            // delete friends and groups. Nor is it shown, since it reads as raw JSON.
            debugLog("event carried by a peer's message refused");
            return;
        }
        handInAppPushByAction(*event, message->msg_id, session);
        return;
    }
    receiveMessage(message, session);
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
    if (knownMessages_.firstTime(*message.msg_id)) {
        return true;
    }
    debugLog("message delivered again; taken once");
    return false;
}

}  // namespace quelto
