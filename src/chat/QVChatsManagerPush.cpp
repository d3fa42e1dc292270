// The push client: started, stopped and watched on the main thread, following the network, and
// its identifier registered with the API server, a drain following each registration
// (QVChatsManagerDrain.cpp). Its payloads go into the user's push inbox (QVPushInbox) on the
// client's own thread before the broker hears of them; the chat queue takes the inbox in batches,
// in the order it was filled, across clients and starts. Its other reports go through
// PushReports, one per client, and do nothing once that client has been stopped.

#include <utility>

#include <nlohmann/json.hpp>

#include "chat/QVChatsManager.h"
#include "chat/QVMessage.h"
#include "chat/QVPushInbox.h"
#include "chat/QVPushMessage.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/RestCall.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "people/QVUser.h"
#include "services/MQTTPushClient.h"
#include "services/PushClientDelegate.h"
#include "services/Reachability.h"

namespace quelto {

// One client's reports. The payloads of a read are committed together to the inbox of the
// client's sign-in on the client's thread, whatever happens meanwhile: they were received for
// that user, and the broker counts them delivered once the read's end returns. Every other
// report is handled on the chat queue (a failure on the main thread, where the client's status
// lives), and only while this client is the running one.
class QVChatsManager::PushReports : public PushClientDelegate, public std::enable_shared_from_this<PushReports> {
public:
    // Made on the main thread, for the sign-in current then, whose inbox it fills. `number`
    // tells the manager's clients apart.
    PushReports(QVChatsManager& manager, std::uint64_t number, std::shared_ptr<QVPushInbox> inbox)
        : manager_(manager), number_(number), inbox_(std::move(inbox)) {}

    const SignInSession& session() const { return session_; }
    // How many payloads the client has handed over so far: the watch leaves a client that
    // receives (or reads: PushClient::bytesRead).
    std::uint64_t payloadsKept() const { return payloadsKept_.load(); }

    // Makes the client under the lock, so a payload reported while it is being made waits.
    std::unique_ptr<PushClient> attach(const std::function<std::unique_ptr<PushClient>(PushClientDelegate&)>& make) {
        std::lock_guard hold(mutex_);
        std::unique_ptr<PushClient> client = make(*this);
        client_ = client.get();
        return client;
    }

    // Before the client is destroyed: nothing else it reports is handled from now on. What it
    // hands over still goes into the inbox until it has gone.
    void stop() { running_.store(false); }

    void pushClientDidRegister(const std::string& clientID) override {
        onChatQueueWhileRunning([clientID, number = number_, session = session_](QVChatsManager& manager) {
            manager.didRegisterClientTask(clientID, number, session);
        });
    }

    bool pushClientDidReceivePayload(const std::string& payloadID) override {
        std::optional<std::string> bytes;
        {
            std::lock_guard hold(mutex_);
            bytes = client_ ? client_->takePayload(payloadID) : std::nullopt;
        }
        if (!bytes) {
            return true;
        }
        if (bytes->size() > PushClient::kMaxPayloadBytes) {
            debugLog("push payload of ", bytes->size(), " bytes refused");
            return true;
        }
        readBytes_ += bytes->size();
        read_.push_back(std::move(*bytes));
        // A long read is kept in parts, each before any of it is acknowledged.
        return readBytes_ < kMaxReadBytes || keepRead();
    }

    bool pushClientDidReadPayloads() override { return keepRead(); }

    // The client's status is its own: its failure goes straight to the main thread, whatever
    // waits on the chat queue.
    void pushClientDidFail(const std::string& error) override {
        debugLog("push client error: ", error);
        if (!running_.load()) {
            return;
        }
        session_.onMainThread([self = shared_from_this()] { self->manager_.clientFailed(self->number_); });
    }

    void pushClientDidSendMessage(const std::string& messageID, int result) override {
        debugLog("push message ", messageID, " sent: ", result);
    }

private:
    // The payloads a read holds in memory at most before they are kept: as much as the inbox
    // writes in one turn of its write lock, so the chat queue's removals never wait long.
    static constexpr std::size_t kMaxReadBytes = QVPushInbox::kMostBytesAWrite;

    // Commits what the read brought so far to the inbox, in one transaction.
    bool keepRead() {
        if (read_.empty()) {
            return true;
        }
        const std::size_t payloads = read_.size();
        const bool kept = inbox_->append(read_);
        read_.clear();
        readBytes_ = 0;
        if (!kept) {
            debugLog("push payloads could not be kept in the inbox: ", payloads);
            return false;
        }
        payloadsKept_.fetch_add(payloads);
        manager_.askInboxTake();
        return true;
    }

    void onChatQueueWhileRunning(std::function<void(QVChatsManager&)> work) {
        manager_.chatQueue().async([self = shared_from_this(), work = std::move(work)] {
            if (!self->running_.load()) {
                debugLog("push report dropped: its client has been stopped");
                return;
            }
            work(self->manager_);
        });
    }

    QVChatsManager& manager_;
    const std::uint64_t number_;
    const SignInSession session_;
    const std::shared_ptr<QVPushInbox> inbox_;
    std::mutex mutex_;
    PushClient* client_ = nullptr;  // under the lock; set once made
    std::atomic<bool> running_{true};
    std::atomic<std::uint64_t> payloadsKept_{0};
    // The client thread's own: the payloads of the read under way, not kept yet.
    std::vector<std::string> read_;
    std::size_t readBytes_ = 0;
};

QVChatsManager::~QVChatsManager() {
    // The client's reports stop before the manager goes.
    if (pushReports_) {
        pushReports_->stop();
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
    const std::shared_ptr<QVPushInbox> inbox = QVDBManager::sharedInstance().pushInbox();
    if (!inbox) {
        debugLog("push client not started: the user's inbox is not open yet");
        return;
    }
    // What it received could be kept nowhere, so it would be handed the same payload again and
    // again.
    if (!inbox->isOpen()) {
        debugLog("push client not started: the user's inbox cannot be opened");
        return;
    }
    stopGeTui();
    auto reports = std::make_shared<PushReports>(*this, ++pushersMade_, inbox);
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
    pushProgressAtLastWatch_ = {};
    debugLog("push client started");
    setPusherStatus(1);
    startPushWatchTimer();
}

void QVChatsManager::stopGeTui() {
    if (pusher_) {
        // The reports outlive the client, which reports to them until it has gone.
        const std::shared_ptr<PushReports> reports = std::exchange(pushReports_, nullptr);
        reports->stop();
        pusher_.reset();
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
    // A client that read or received within the interval is working, whatever its registration
    // says: on a slow link a kept session's backlog, which comes ahead of the subscription's
    // answer, may take longer than the interval, and a new client would start it over.
    const PushProgress progress =
        pusher_ ? PushProgress{pusher_->bytesRead(), pushReports_->payloadsKept()} : PushProgress{};
    const bool working = progress != std::exchange(pushProgressAtLastWatch_, progress);
    if (!pusherFailed_) {
        if (pusherStatus.get() == 2 || working) {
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
    // The broker may still keep messages of this sign-in for the identifier: the next sign-in
    // gets a fresh one, which its login names and its first client connects under.
    std::optional<std::string> fresh = MQTTPushClient::makeIdentifier();
    if (!fresh) {
        debugLog("no fresh push client identifier: the next sign-in's client makes its own");
    }
    global.replaceClientID(std::move(fresh));
}

}  // namespace quelto
