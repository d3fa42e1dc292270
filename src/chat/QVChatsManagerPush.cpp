// The push client: started, stopped and watched on the main thread, following the network, and
// its identifier registered with the API server, a drain following each registration
// (QVChatsManagerDrain.cpp). Its reports go through PushReports, one per client, which moves
// them onto the chat queue, takes each payload from the client only when the chat queue has room
// for it, and drops them once that client has been stopped or its sign-in has ended.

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
// queue only while this client is the running one. A payload's bytes stay with the client until
// the chat queue takes them, in the order they came, under the lock and only while the manager
// has room (mayTakePush): the client stops reading from the broker while it keeps its most, so
// what waits is bounded and nothing is dropped for the count.
class QVChatsManager::PushReports : public PushClientDelegate, public std::enable_shared_from_this<PushReports> {
public:
    // Made on the main thread; its payloads belong to the sign-in current then. `number` tells
    // the manager's clients apart.
    PushReports(QVChatsManager& manager, std::uint64_t number) : manager_(manager), number_(number) {}

    // Makes the client under the lock, so a payload reported while it is being made waits.
    std::unique_ptr<PushClient> attach(const std::function<std::unique_ptr<PushClient>(PushClientDelegate&)>& make) {
        std::lock_guard hold(mutex_);
        std::unique_ptr<PushClient> client = make(*this);
        client_ = client.get();
        return client;
    }

    // Before the client is destroyed: nothing it reports from now on is handled.
    void detach() {
        std::lock_guard hold(mutex_);
        client_ = nullptr;
        live_ = false;
    }

    void pushClientDidRegister(const std::string& clientID) override {
        onChatQueueWhileLive(
            [clientID, number = number_](QVChatsManager& manager) { manager.didRegisterClientTask(clientID, number); });
    }

    // A chat-queue turn takes the payloads reported before it together: a burst is stored in
    // batches, not one turn and one commit a payload.
    void pushClientDidReceivePayload(const std::string& payloadID) override {
        {
            std::lock_guard hold(mutex_);
            reported_.push_back(payloadID);
        }
        askTakeTurn();
    }

    // After its reading waited for payloads to be taken (reported once a held stretch): the
    // broker may have dropped some meanwhile, so the server's queue is read, once after the
    // drain under way if there is one.
    void pushClientDidResumeReading() override {
        onChatQueueWhileLive([this](QVChatsManager& manager) {
            if (session_.isCurrent("drain after held pushes")) {
                manager.askDrain(NetWorkCore::urlWithPath(kOfflineMessagePath), session_);
            }
        });
    }

    // Chat queue: one batch of the payloads reported and not yet taken, oldest first, while the
    // manager has room, stored in one transaction; the rest in a later turn, so what else waits
    // on the chat queue (a send) goes between batches. Without room, it asks again once there is
    // (releaseHeld).
    void takeWhileRoom(QVChatsManager& manager) {
        if (unread_.empty()) {
            return;
        }
        if (!manager.mayTakePush()) {
            manager.reportsWaitingForRoom_ = weak_from_this();
            return;
        }
        QVDBManager::sharedInstance().inOneTransaction([&] { takeBatch(manager); });
        if (!unread_.empty()) {
            askTakeTurn();
        }
    }

    void pushClientDidSendMessage(const std::string& messageID, int result) override {
        debugLog("push message ", messageID, " sent: ", result);
    }

    void pushClientDidFail(const std::string& error) override {
        debugLog("push client error: ", error);
        onChatQueueWhileLive([](QVChatsManager& manager) { manager.setPusherStatus(0); });
    }

private:
    // A turn that takes what was reported until then, unless one is asked already.
    void askTakeTurn() {
        {
            std::lock_guard hold(mutex_);
            if (std::exchange(takeTurnAsked_, true)) {
                return;
            }
        }
        onChatQueueWhileLive([this](QVChatsManager& manager) {
            {
                std::lock_guard hold(mutex_);
                unread_.insert(unread_.end(), reported_.begin(), reported_.end());
                reported_.clear();
                takeTurnAsked_ = false;
            }
            takeWhileRoom(manager);
        });
    }

    // Payloads while there is room, up to kMaxBatchBytes of them (at least one).
    void takeBatch(QVChatsManager& manager) {
        std::size_t bytesTaken = 0;
        while (!unread_.empty() && bytesTaken < kMaxBatchBytes && manager.mayTakePush()) {
            const std::optional<std::string> bytes = take(unread_.front());
            unread_.pop_front();
            if (bytes) {
                bytesTaken += bytes->size();
                manager.receiveTask(*bytes, session_);
            }
        }
    }

    bool isLive() const {
        std::lock_guard hold(mutex_);
        return live_;
    }

    // Nothing once the client has been stopped: it is being destroyed, or has been.
    std::optional<std::string> take(const std::string& payloadID) {
        std::lock_guard hold(mutex_);
        return client_ ? client_->takePayload(payloadID) : std::nullopt;
    }

    void onChatQueueWhileLive(std::function<void(QVChatsManager&)> work) {
        manager_.chatQueue().async([self = shared_from_this(), work = std::move(work)] {
            if (!self->isLive()) {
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
    PushClient* client_ = nullptr;
    bool live_ = true;
    // Under the lock: reported since the chat queue's last take, and whether a turn to take
    // them is asked already.
    std::vector<std::string> reported_;
    bool takeTurnAsked_ = false;
    // On the chat queue: the ids of the payloads the client keeps for it, oldest first.
    std::deque<std::string> unread_;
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
    if (pusher_) {
        return;
    }
    auto reports = std::make_shared<PushReports>(*this, ++pushersMade_);
    pusher_ = reports->attach([](PushClientDelegate& delegate) {
        return PushService::sharedInstance().makeClient(AppSettings::sharedInstance().pushCredentials(),
                                                        kAppVersionForPush, delegate);
    });
    if (!pusher_) {
        debugLog("push client could not be made");
        return;
    }
    pushReports_ = std::move(reports);
    debugLog("push client started");
    setPusherStatus(1);
    startPushWatchTimer();
}

void QVChatsManager::stopGeTui() {
    if (pusher_) {
        pushReports_->detach();
        pusher_.reset();
        pushReports_.reset();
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
    if (pusherStatus.get() == 2) {
        return;
    }
    // Its identifier is being registered: that request's answer (or its time-out) decides. A new
    // client would only register anew, and on a slow machine be replaced in its turn.
    if (pusherStatus.get() == 1 && pusherRegistering_ != 0 && pusherRegistering_ == pushersMade_) {
        debugLog("push client left to its registration's answer");
        return;
    }
    stopGeTui();
    registerTokenToGeTui(GlobalData::sharedInstance().deviceToken().value_or(""));
}

void QVChatsManager::followReachability(bool reachable) {
    if (reachable) {
        // A running client keeps its status: only a registration or a message says connected.
        registerTokenToGeTui(GlobalData::sharedInstance().deviceToken().value_or(""));
        return;
    }
    setPusherStatus(0);
    stopGeTui();
}

// --- Registration with the API server ---

void QVChatsManager::didRegisterClientTask(const std::string& clientID, std::uint64_t client) {
    GlobalData& global = GlobalData::sharedInstance();
    global.setClientID(clientID);
    if (global.logined.get()) {
        registerPush(clientID, client);
        global.saveCurrentUserInformation();
    }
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
                // The answer for a client replaced meanwhile says nothing of the running one.
                if (client == 0 || client == pushersMade_) {
                    if (result.success) {
                        setPusherStatus(2);
                    } else if (result.failure != RestRule::Failure::NoNetwork && !result.cancelled()) {
                        setPusherStatus(0);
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

void QVChatsManager::unregisterClientID() { ungisterPush(GlobalData::sharedInstance().clientID()); }

// --- Payloads ---

void QVChatsManager::takeWaitingPushes() {
    if (const std::shared_ptr<PushReports> reports = std::exchange(reportsWaitingForRoom_, {}).lock()) {
        reports->takeWhileRoom(*this);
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
    if (!message) {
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

}  // namespace quelto
