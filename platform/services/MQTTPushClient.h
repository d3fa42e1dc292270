#pragma once
// The push client on an MQTT 3.1.1 broker over TLS (libmosquitto).
//
// Each client makes its own identifier (16 bytes of the system's cryptographic random source, as
// hex), or takes the one it is given when it is of that form (one an earlier client made, kept for
// the same sign-in), and connects under it with the app's credentials (user name the app id, password the app
// secret; neither is ever logged), the broker's certificate checked against the CA file (without
// one, the system's trusted authorities, read once: SystemAuthorities) and the host name or
// address. It keeps a persistent session (clean session off) subscribed at QoS 1 to its own topic
// only, "quelto/push/<id>", and reports the identifier once the broker has acknowledged the
// subscription: whatever is published to the topic after the report reaches this client.
// Each message that arrives is kept under a new payload id and reported; `takePayload` hands it
// over once. Once kMaxKeptPayloads wait to be taken, the client reads nothing more from the
// broker (logged) until they are down to kResumeKeptPayloads: the broker keeps what comes next,
// unacknowledged, so nothing is dropped for the count. Reading again after such a held stretch
// is reported once (pushClientDidResumeReading), since a broker may drop what it keeps for a
// client. (One read of the socket may bring a few more than the bound: what the TLS record in
// hand holds.) A message above kMaxPayloadBytes is dropped and logged.
//
// A held stretch must not let the connection lapse, yet libmosquitto reads the answer to its
// keep-alive ping only behind the messages the broker sent first, and acknowledges each one it
// reads, which lets the broker send more. So when reading has waited for half the keep-alive (on
// the library's clock: real time) the client rests: it says goodbye to the broker, which keeps its
// session (the subscription and every message not acknowledged), and once there is room it
// connects again under the same identifier, without registering again; the broker then sends
// what it kept, in order. Nothing lapses, nothing is dropped and nothing more is kept meanwhile.
//
// Threads: the client owns one thread, which connects, runs the connection and makes every
// report, one at a time and in order. `takePayload` may be called from any thread. The destructor
// disconnects and joins the thread: no report comes after it returns, and none while it runs.
//
// Failures: a broker that refuses the connection (one restarting) is tried again every
// kConnectRetryInterval until kConnectTimeout has passed since the client was made (both on the
// app's clock); beyond that the client never reconnects by itself. A failure to connect, a
// refusal of its account or its certificate, a broker that has not registered the client within
// kConnectTimeout, or a lost connection is reported once with pushClientDidFail and the client goes
// idle until its owner replaces it (the chat manager's watch does, within seconds); the new client
// registers a new identifier with the API server, whose drain then brings what this one missed.
// A connect after resting has kConnectTimeout of its own, and fails the same way.
// While it waits, the thread sleeps on its socket and its alarm; it never polls in a loop.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "foundation/Clock.h"
#include "services/PushBroker.h"
#include "services/PushClient.h"

struct mosquitto;
struct mosquitto_message;

namespace quelto {

class SystemAuthorities;

class MQTTPushClient : public PushClient {
public:
    static constexpr std::size_t kMaxKeptPayloads = 256;
    // Reading waits from kMaxKeptPayloads kept until no more than this many are.
    static constexpr std::size_t kResumeKeptPayloads = kMaxKeptPayloads / 4;
    static constexpr std::size_t kMaxPayloadBytes = 64 * 1024;
    static constexpr std::chrono::seconds kConnectTimeout{10};
    static constexpr std::chrono::seconds kConnectRetryInterval{1};
    // Every client's topic is this followed by its identifier.
    static constexpr const char* kTopicPrefix = "quelto/push/";

    MQTTPushClient(const PushCredentials& credentials, const std::string& appVersion, PushClientDelegate& delegate,
                   const PushBroker& broker, const std::optional<std::string>& identity = std::nullopt);
    ~MQTTPushClient() override;
    MQTTPushClient(const MQTTPushClient&) = delete;
    MQTTPushClient& operator=(const MQTTPushClient&) = delete;

    void registerDeviceToken(const std::string& deviceToken) override;
    std::optional<std::string> takePayload(const std::string& payloadID) override;

    static std::string topicOf(const std::string& clientID) { return kTopicPrefix + clientID; }
    // Whether `clientID` has the form this client makes: it is pasted into the topic, where a
    // wildcard would ask for other clients' messages.
    static bool isOwnIdentifierForm(const std::string& clientID);

private:
    void run();
    struct Alarm;
    // Sets up the connection and starts connecting; false (reported) when it cannot.
    bool connect();
    int setUpTLS();
    // Turns the connection until the destructor asks it to stop, it fails or it is refused.
    void turn();
    // Serves what the wait found on the connection's socket; reads only while `reading`.
    void serve(short events, bool reading);
    // Whether reading goes on: it stops at kMaxKeptPayloads kept and goes on again at
    // kResumeKeptPayloads; says so when it stops, and reports it when it goes on.
    bool mayRead();
    std::size_t keptCount();
    // Whether reading has waited long enough to rest before the keep-alive lapses.
    bool restDue() const;
    // Says goodbye to the broker, which keeps the session, until there is room again.
    void rest();
    // After resting: true once the kept payloads are down to kResumeKeptPayloads, false when
    // the client stops.
    bool waitForRoom();
    // TLS bytes already read from the socket and not yet served (the socket's wait does not see
    // them).
    bool holdsReadBytes() const;
    // A connection that broke before the broker answered was refused; after, it failed.
    void breakOff(const std::string& reason);
    void noteRefusal(const std::string& reason);
    // After a refusal: true when it is time to connect again, false when the client stops or
    // its time to connect is up (reported).
    bool waitToConnectAgain();
    // Sleeps on the alarm until `decide` gives an answer (true to go on), false when the client
    // stops or the wait fails (reported).
    bool waitOnAlarm(const char* what, const std::function<std::optional<bool>()>& decide);
    WakeId ringAfter(Duration delay, std::atomic<bool> Alarm::*flag);
    void disconnect();
    void fail(const std::string& reason);
    bool mayReport() const { return !stopping_.load() && !failed_; }

    void didConnect(int code);
    void didSubscribe(int messageID, int grantedCount, const int* granted);
    void didReceive(const mosquitto_message& message);
    void didDisconnect(int code);

    static void onConnect(mosquitto*, void* self, int code);
    static void onSubscribe(mosquitto*, void* self, int messageID, int grantedCount, const int* granted);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void onDisconnect(mosquitto*, void* self, int code);

    PushClientDelegate& delegate_;
    const PushCredentials credentials_;
    const std::string appVersion_;
    const PushBroker broker_;
    const std::string clientID_;
    const std::string topic_;
    // Without a CA file: the system's authorities, kept while the client may still connect.
    const std::shared_ptr<SystemAuthorities> systemAuthorities_;

    // The client thread's own.
    mosquitto* connection_ = nullptr;
    int subscription_ = -1;
    bool connected_ = false;   // the broker accepted this connection
    bool subscribed_ = false;  // and acknowledged its subscription
    bool registered_ = false;  // the identifier was reported (once, at the first subscription)
    bool failed_ = false;
    bool refused_ = false;  // the broker refused this connection
    std::string refusal_;   // why it refused the last one
    bool reading_ = true;   // false while the kept payloads are at their bound
    std::chrono::steady_clock::time_point holdingSince_;  // when reading last stopped
    bool resting_ = false;  // the connection was ended to rest

    std::mutex payloadsMutex_;
    std::map<std::string, std::string> payloads_;
    unsigned long long lastPayloadID_ = 0;

    std::atomic<bool> stopping_{false};
    // Ends the thread's wait: rung by the destructor, when the connect's time is up, when a
    // refused connect is due again and when a payload taken makes room to read again. Shared
    // with the clock's wakes, which may still be running while the client goes.
    const std::shared_ptr<Alarm> alarm_;
    Clock& clock_;
    WakeId connectWake_ = 0;
    WakeId retryWake_ = 0;  // the client thread's own
    std::thread thread_;
};

}  // namespace quelto
