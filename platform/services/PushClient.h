#pragma once
// The outside push service's client, one per process, owned by the chat manager. Made with the
// app's push credentials and version, it connects to the service, reports the identifier the
// service gives it and then each payload that arrives (see PushClientDelegate). Given the
// identifier an earlier client of the same sign-in reported, it connects under it again, so what
// the service kept for that one reaches this one; the first client of a sign-in is given the one
// the last logout made, which that sign-in's login named. Destroying it disconnects and waits for its
// thread, so no report comes after the destructor returns.
//
// The app's clients come from PushService::makeClient; tests put their own factory there.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/PushBroker.h"

namespace quelto {

class PushClientDelegate;

// The app's identity at the push service. Deployment values from the settings file, never from
// code; the secret is never logged.
struct PushCredentials {
    std::string appID;
    std::string appKey;
    std::string appSecret;
};

class PushClient {
public:
    // The longest payload a client hands over; a longer one is dropped (and logged).
    static constexpr std::size_t kMaxPayloadBytes = 64 * 1024;

    virtual ~PushClient() = default;

    // Hands the device's system push token to the service ("" when there is none).
    virtual void registerDeviceToken(const std::string& deviceToken) = 0;
    // The bytes of the payload being reported under that id, handed over once, during its
    // report; none for another id or once taken.
    virtual std::optional<std::string> takePayload(const std::string& payloadID) = 0;
    // How many bytes it has read from the service so far, all its connections told (any
    // thread). A client that reads is at work, though what it reads may not be reported yet (a
    // kept session's backlog comes ahead of the registration).
    virtual std::uint64_t bytesRead() const = 0;
};

// One per application context.
class PushService {
public:
    using Factory = std::function<std::unique_ptr<PushClient>(const PushCredentials& credentials,
                                                              const std::string& appVersion,
                                                              PushClientDelegate& delegate,
                                                              const std::optional<std::string>& identity)>;

    static PushService& sharedInstance();

    // A new client reporting to `delegate`, which must outlive it, under `identity` when given
    // (an identifier an earlier client reported). Without a factory set, the MQTT client on the
    // broker set below; none without a broker (logged once).
    std::unique_ptr<PushClient> makeClient(const PushCredentials& credentials, const std::string& appVersion,
                                           PushClientDelegate& delegate,
                                           const std::optional<std::string>& identity = std::nullopt);
    void setFactory(Factory factory) { factory_ = std::move(factory); }
    // The broker of the default clients (the launch sets the settings' one).
    void setBroker(std::optional<PushBroker> broker) { broker_ = std::move(broker); }

private:
    Factory factory_;
    std::optional<PushBroker> broker_;
    bool saidNoBroker_ = false;
};

}  // namespace quelto
