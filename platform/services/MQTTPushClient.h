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
// Whatever the broker sends is read as it comes: nothing waits in the client. Each message is
// reported under a new payload id during the library's message callback, where the delegate
// takes its bytes; libmosquitto has then only queued the acknowledgement (the connection is
// driven by this client's own loop, `mosquitto_threaded_set`). Once a read has been served the
// delegate keeps what it brought durably, in one go, and only then are the acknowledgements
// written. So a kill at any moment loses nothing the broker counts as delivered. Payloads the
// delegate could not keep are never acknowledged: the client drops its connection without
// writing anything more and reports a failure, and the broker delivers them again to the next
// connection under the identifier. A message above kMaxPayloadBytes is dropped (acknowledged)
// and logged.
//
// Every connection subscribes, also to a session the broker kept for the identifier (CONNACK
// with "session present"): such a session may hold no subscription, when its client went before
// the broker took its SUBSCRIBE. The broker sends what the session kept first, ahead of the
// subscription's acknowledgement: those payloads are held back, unacknowledged, and reported
// right after the identifier (the app holds newer payloads until the registration's drain has
// brought older ones). The SUBSCRIBE is written before any of them is read. Two ways out come
// before the registration: past 8 MiB held (a broker whose window of unacknowledged messages is
// that wide) what is held is reported at once, and so are payloads read together with the
// CONNACK, before the SUBSCRIBE their acknowledgements are queued behind is written; the app
// then stores them before what the drain brings.
//
// Threads: the client owns one thread, which connects, runs the connection and makes every
// report, one at a time and in order. `takePayload` may be called from any thread. The destructor
// disconnects and joins the thread: no report comes after it returns, and none while it runs.
//
// Failures: a broker that refuses the connection (one restarting) is tried again every
// kConnectRetryInterval until kConnectTimeout has passed since the client was made (both on the
// app's clock); beyond that the client never reconnects by itself. A failure to connect, a
// refusal of its account, its certificate or its subscription, a broker that has not accepted the
// connection within kConnectTimeout, or a lost connection is reported once with pushClientDidFail
// and the client goes idle until its owner replaces it (the chat manager's watch does, within
// seconds); the new client registers its identifier with the API server again, whose drain then
// brings what this one missed. Once the broker has accepted the connection the time-out no longer
// applies, since a long backlog may come ahead of the subscription's acknowledgement: a client
// that then neither registers nor reports a payload is left to its owner's watch, which sees it
// read (bytesRead) as long as the backlog comes, however slow the link.
// While it waits, the thread sleeps on its socket and its alarm; it never polls in a loop.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "foundation/Clock.h"
#include "services/PushBroker.h"
#include "services/PushClient.h"
#include "services/ReportedPayload.h"

struct mosquitto;
struct mosquitto_message;

namespace quelto {

class SystemAuthorities;

class MQTTPushClient : public PushClient {
public:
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
    // Counted after each step that served the connection: every byte its TLS took from the
    // socket, the handshake's too.
    std::uint64_t bytesRead() const override { return bytesRead_.load(); }

    static std::string topicOf(const std::string& clientID) { return kTopicPrefix + clientID; }
    // A new identifier of the form a client makes its own (16 bytes of the system's
    // cryptographic random source, as lower-case hex); none when that source gives nothing.
    static std::optional<std::string> makeIdentifier();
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
    // Serves what the wait found on the connection's socket.
    void serve(short events);
    // Adds what the connection's TLS has read from its socket since the last count.
    void countBytesRead();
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

    // Reads the packets that have come, up to a bound; the library's result.
    int readWhatCame();
    // Whether something may be written now.
    bool wantsToWrite() const;
    // Writes the SUBSCRIBE a connect queued; false when it failed (reported) or the socket has
    // not taken it all yet.
    bool writeSubscribe();
    // Reports a payload to the delegate, unless one was not kept before it.
    void report(std::string bytes);
    void reportHeldBack();
    bool socketReadable() const;
    // The delegate keeps what the read just served brought, before any of it is acknowledged.
    void keepWhatWasRead();
    // Ends the connection at once, writing nothing more: what was read and not kept is not
    // acknowledged.
    void dropWithoutAcknowledging();
    // Subscribed: the identifier is reported.
    void reportRegistered();

    void didConnect(int code, int flags);
    void didSubscribe(int messageID, int grantedCount, const int* granted);
    void didReceive(const mosquitto_message& message);
    void didDisconnect(int code);

    static void onConnect(mosquitto*, void* self, int code, int flags);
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
    bool registered_ = false;  // subscribed, and the identifier reported
    bool failed_ = false;
    bool refused_ = false;  // the broker refused this connection
    std::string refusal_;   // why it refused the last one
    // A payload read could not be kept (or came after one that could not): nothing more may be
    // written, so none of them is acknowledged.
    bool keepFailed_ = false;
    // Payloads were handed over that the delegate has not committed yet: the read's end commits
    // them.
    bool commitPending_ = false;
    bool subscribeUnwritten_ = false;  // the SUBSCRIBE waits to be written: nothing more is read
    // Payloads read before the registration was reported, not reported (nor acknowledged) yet.
    std::vector<std::string> beforeRegistration_;
    std::size_t beforeRegistrationBytes_ = 0;

    ReportedPayload reported_;

    // Every connection's bytes read, all told; and how many of the current one's were counted
    // (the client thread's own).
    std::atomic<std::uint64_t> bytesRead_{0};
    std::uint64_t connectionBytesCounted_ = 0;

    std::atomic<bool> stopping_{false};
    // Ends the thread's wait: rung by the destructor, when the connect's time is up and when a
    // refused connect is due again. Shared with the clock's wakes, which may still be running
    // while the client goes.
    const std::shared_ptr<Alarm> alarm_;
    Clock& clock_;
    WakeId connectWake_ = 0;
    WakeId retryWake_ = 0;  // the client thread's own
    std::thread thread_;
};

}  // namespace quelto
