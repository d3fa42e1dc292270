/*
 * Builds push clients through the factory FakePushService installs, and passes what a test reports
 * straight to the delegate each client was given. The service, the factory and the clients share
 * one Registry, whose mutex guards the counts and the newest client; a client's own mutex guards
 * its tokens.
 */
#include "support/FakePushClient.h"

#include "services/PushClientDelegate.h"

namespace quelto::testing {

// Held by shared pointer, so a client destroyed after the service can still record its end here.
struct FakePushClient::Registry {
    mutable std::mutex mutex;
    std::size_t made = 0;
    std::size_t destroyed = 0;
    FakePushClient* newest = nullptr;
};

FakePushClient::FakePushClient(std::shared_ptr<Registry> registry, PushCredentials credentials,
                               std::string appVersion, PushClientDelegate& delegate,
                               std::optional<std::string> identity)
    : registry_(std::move(registry)),
      credentials_(std::move(credentials)),
      appVersion_(std::move(appVersion)),
      identity_(std::move(identity)),
      delegate_(delegate) {
    std::lock_guard hold(registry_->mutex);
    ++registry_->made;
    registry_->newest = this;
}

FakePushClient::~FakePushClient() {
    // Must come first: the thread uses this object's members, and destroying a joinable
    // std::thread ends the program.
    if (reporter_.joinable()) {
        reporter_.join();
    }
    std::lock_guard hold(registry_->mutex);
    ++registry_->destroyed;
    // If the app makes B before dropping A, A's end must leave B as the newest.
    if (registry_->newest == this) {
        registry_->newest = nullptr;
    }
}

void FakePushClient::registerDeviceToken(const std::string& deviceToken) {
    std::lock_guard hold(mutex_);
    tokens_.push_back(deviceToken);
}

std::optional<std::string> FakePushClient::takePayload(const std::string& payloadID) {
    return reported_.take(payloadID);
}

std::vector<std::string> FakePushClient::tokens() const {
    std::lock_guard hold(mutex_);
    return tokens_;
}

void FakePushClient::reportClientID(const std::string& clientID) { delegate_.pushClientDidRegister(clientID); }

bool FakePushClient::deliverPayload(const std::string& bytes) {
    // The end of the read is reported only when the payload was kept; otherwise the result is
    // false at once.
    return reported_.report(delegate_, bytes) && delegate_.pushClientDidReadPayloads();
}

void FakePushClient::deliverPayloadsOnOwnThread(std::vector<std::string> payloads) {
    // Call it once per client: assigning over a thread not yet joined ends the program.
    reporter_ = std::thread([this, payloads = std::move(payloads)] {
        for (const std::string& bytes : payloads) {
            deliverPayload(bytes);
        }
    });
}

void FakePushClient::reportError(const std::string& description) { delegate_.pushClientDidFail(description); }

FakePushService::FakePushService() : registry_(std::make_shared<FakePushClient::Registry>()) {
    PushService::sharedInstance().setFactory(
        [registry = registry_](const PushCredentials& credentials, const std::string& appVersion,
                               PushClientDelegate& delegate,
                               const std::optional<std::string>& identity) -> std::unique_ptr<PushClient> {
            return std::make_unique<FakePushClient>(registry, credentials, appVersion, delegate, identity);
        });
}

std::size_t FakePushService::clientsMade() const {
    std::lock_guard hold(registry_->mutex);
    return registry_->made;
}

std::size_t FakePushService::clientsDestroyed() const {
    std::lock_guard hold(registry_->mutex);
    return registry_->destroyed;
}

FakePushClient* FakePushService::current() const {
    std::lock_guard hold(registry_->mutex);
    // The lock does not outlast the return, so use the pointer only while the app keeps the
    // client.
    return registry_->newest;
}

}  // namespace quelto::testing
