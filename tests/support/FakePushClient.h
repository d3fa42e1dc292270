#pragma once
// A push client for tests, given to the app through PushService's factory. It records what the
// app asks of it (its credentials, version and device tokens) and lets the test report on its
// behalf: an identifier, payloads, errors. Reports go to the app's delegate on the calling
// thread, or on the client's own one.
//
// FakePushService installs the factory for the current world and keeps track of the clients it
// made; a client lives as long as the app keeps it, and the service may go first.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/PushClient.h"
#include "services/ReportedPayload.h"

namespace quelto::testing {

class FakePushClient : public PushClient {
public:
    struct Registry;

    FakePushClient(std::shared_ptr<Registry> registry, PushCredentials credentials, std::string appVersion,
                   PushClientDelegate& delegate, std::optional<std::string> identity = std::nullopt);
    ~FakePushClient() override;

    void registerDeviceToken(const std::string& deviceToken) override;
    std::optional<std::string> takePayload(const std::string& payloadID) override;
    // Only what the test said it read (readBytes): reporting reads nothing.
    std::uint64_t bytesRead() const override { return bytesRead_.load(); }

    const PushCredentials& credentials() const { return credentials_; }
    const std::string& appVersion() const { return appVersion_; }
    // The identifier the app asked it to connect under, if any.
    const std::optional<std::string>& identity() const { return identity_; }
    std::vector<std::string> tokens() const;

    // Reports as the service would.
    void reportClientID(const std::string& clientID);
    // Reports the bytes under a new payload id, as the real client does during its callback, and
    // ends the read: whether the app kept them (the real client acknowledges only then).
    bool deliverPayload(const std::string& bytes);
    void reportError(const std::string& description);
    // Reads bytes that bring nothing to report yet, as a kept session's backlog before the
    // registration does.
    void readBytes(std::uint64_t count) { bytesRead_.fetch_add(count); }
    // Delivers the payloads one after another from the client's own thread, as the real client
    // reports; the destructor waits for it, as the real one does.
    void deliverPayloadsOnOwnThread(std::vector<std::string> payloads);

private:
    std::shared_ptr<Registry> registry_;
    PushCredentials credentials_;
    std::string appVersion_;
    std::optional<std::string> identity_;
    PushClientDelegate& delegate_;
    mutable std::mutex mutex_;
    std::vector<std::string> tokens_;
    ReportedPayload reported_;
    std::atomic<std::uint64_t> bytesRead_{0};
    std::thread reporter_;
};

class FakePushService {
public:
    // Installs the factory in the current world's PushService.
    FakePushService();

    // How many clients the app has made, and how many of them it has destroyed.
    std::size_t clientsMade() const;
    std::size_t clientsDestroyed() const;
    // The newest client while the app keeps it, else null.
    FakePushClient* current() const;

private:
    std::shared_ptr<FakePushClient::Registry> registry_;
};

}  // namespace quelto::testing
