#include "services/MQTTPushClient.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "foundation/HexDigest.h"
#include "foundation/Log.h"
#include "services/PushClientDelegate.h"
#include "services/SystemAuthorities.h"

namespace quelto {

namespace {

// Waits that nothing but the alarm may end.
constexpr int kWaitWithoutEnd = -1;
// How often the connection's timers (pings, retries) are served while nothing arrives.
constexpr int kTurnMilliseconds = 1000;
// CONNACK's flag: the broker kept a session of the identifier (with or without a subscription).
constexpr int kSessionPresent = 0x01;
// The longest the goodbye's writes wait for the socket, all told.
constexpr std::chrono::milliseconds kGoodbyeTime{1000};
constexpr int kQoS = 1;
// The packets one read takes at most before what they brought is kept.
constexpr int kMostPacketsARead = 512;
// The payloads a client holds back at most until its registration is reported. A broker sends a
// kept session's backlog ahead of the subscription's answer as far as its window of
// unacknowledged messages goes: mosquitto's max_inflight_messages (20 by default, 1.3 MB of the
// largest payloads) and max_inflight_bytes (no bound by default). MQTT 3.1.1 gives the client no
// receive maximum to narrow it, so a broker set with no window (0) or a wide one sends the whole
// backlog first, up to its max_queued_messages.
constexpr std::size_t kMostBytesBeforeRegistration = 8 * 1024 * 1024;
constexpr int kRefusedSubscription = 0x80;

void initialiseLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

constexpr std::size_t kIdentifierBytes = 16;

std::string newClientID() {
    std::optional<std::string> made = MQTTPushClient::makeIdentifier();
    if (!made) {
        throw std::runtime_error("no random bytes for a push client identifier");
    }
    return std::move(*made);
}

std::string describeError(int code) {
    if (code == MOSQ_ERR_ERRNO) {
        return std::string("system error: ") + std::strerror(errno);
    }
    return mosquitto_strerror(code);
}

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using OwnedStore = std::unique_ptr<X509_STORE, StoreFree>;
using OwnedContext = std::unique_ptr<SSL_CTX, ContextFree>;

bool isAddress(const std::string& host) {
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// A TLS client context that trusts `store` alone and takes only a certificate for `host` (a name,
// or an address); otherwise as libmosquitto sets up its own: no SSL 3 or TLS 1.0, no compression.
OwnedContext clientContext(X509_STORE* store, const std::string& host) {
    OwnedContext context(SSL_CTX_new(TLS_client_method()));
    if (!context) {
        return nullptr;
    }
    SSL_CTX_set_options(context.get(), SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_mode(context.get(), SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* check = SSL_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool named = isAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1
                                       : X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) == 1;
    if (!named) {
        return nullptr;
    }
    SSL_CTX_set1_cert_store(context.get(), store);
    return context;
}

// Why a socket the wait found in error failed.
std::string socketError(int socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    return error == 0 ? "unknown error" : std::strerror(error);
}

}  // namespace

struct MQTTPushClient::Alarm {
    Alarm() : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (fd < 0) {
            throw std::runtime_error("no event descriptor for the push client");
        }
    }
    ~Alarm() { ::close(fd); }
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;

    void ring() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
    // Once heard, a ring no longer ends a wait.
    void quiet() const {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
    }

    const int fd;
    std::atomic<bool> connectTimeUp{false};
    std::atomic<bool> retryDue{false};
};

MQTTPushClient::MQTTPushClient(const PushCredentials& credentials, const std::string& appVersion,
                               PushClientDelegate& delegate, const PushBroker& broker,
                               const std::optional<std::string>& identity)
    : delegate_(delegate),
      credentials_(credentials),
      appVersion_(appVersion),
      broker_(broker),
      clientID_(identity && isOwnIdentifierForm(*identity) ? *identity : newClientID()),
      topic_(topicOf(clientID_)),
      systemAuthorities_(broker.caFile ? nullptr : SystemAuthorities::sharedInstance()),
      alarm_(std::make_shared<Alarm>()),
      clock_(AppContext::current().clock()) {
    initialiseLibraryOnce();
    connectWake_ = ringAfter(kConnectTimeout, &Alarm::connectTimeUp);
    thread_ = std::thread([this] { run(); });
}

std::optional<std::string> MQTTPushClient::makeIdentifier() { return randomHex(kIdentifierBytes); }

bool MQTTPushClient::isOwnIdentifierForm(const std::string& clientID) {
    return clientID.size() == 2 * kIdentifierBytes &&
           clientID.find_first_not_of("0123456789abcdef") == std::string::npos;
}

WakeId MQTTPushClient::ringAfter(Duration delay, std::atomic<bool> Alarm::*flag) {
    return clock_.wakeAt(clock_.uptime() + delay, [weak = std::weak_ptr<Alarm>(alarm_), flag] {
        if (const auto alarm = weak.lock()) {
            ((*alarm).*flag).store(true);
            alarm->ring();
        }
    });
}

MQTTPushClient::~MQTTPushClient() {
    stopping_.store(true);
    alarm_->ring();
    thread_.join();
    clock_.cancelWake(connectWake_);
    clock_.cancelWake(retryWake_);
    if (connection_) {
        mosquitto_destroy(connection_);
    }
}

void MQTTPushClient::registerDeviceToken(const std::string& deviceToken) {
    // The broker delivers without the system's push token; only whether there is one is noted.
    debugLog(deviceToken.empty() ? "no device token given" : "a device token was given");
}

std::optional<std::string> MQTTPushClient::takePayload(const std::string& payloadID) {
    return reported_.take(payloadID);
}

void MQTTPushClient::run() {
    while (connect()) {
        turn();
        if (!refused_ || !waitToConnectAgain()) {
            break;
        }
    }
    if (stopping_.load()) {
        disconnect();
    }
}

bool MQTTPushClient::connect() {
    if (connection_) {
        mosquitto_destroy(connection_);
    }
    refused_ = false;
    connected_ = false;
    connectionBytesCounted_ = 0;
    // The version the app hands the push client is a fixed label, not the app's own.
    debugLog("push client connecting to ", broker_.host, ":", broker_.port, " (app version ", Bundle::shortVersionString(),
             ", version given to the push client ", appVersion_, ")");
    connection_ = mosquitto_new(clientID_.c_str(), false, this);
    if (!connection_) {
        fail("the MQTT client could not be made");
        return false;
    }
    mosquitto_threaded_set(connection_, true);
    mosquitto_connect_with_flags_callback_set(connection_, &MQTTPushClient::onConnect);
    mosquitto_subscribe_callback_set(connection_, &MQTTPushClient::onSubscribe);
    mosquitto_message_callback_set(connection_, &MQTTPushClient::onMessage);
    mosquitto_disconnect_callback_set(connection_, &MQTTPushClient::onDisconnect);
    int code = mosquitto_int_option(connection_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A read's acknowledgements go out as they are written: held back for the broker's delayed
    // acknowledgement of the first, each read would wait tens of milliseconds for the next.
    if (code == MOSQ_ERR_SUCCESS) {
        code = mosquitto_int_option(connection_, MOSQ_OPT_TCP_NODELAY, 1);
    }
    if (code == MOSQ_ERR_SUCCESS) {
        code = mosquitto_username_pw_set(connection_, credentials_.appID.c_str(), credentials_.appSecret.c_str());
    }
    if (code == MOSQ_ERR_SUCCESS) {
        code = setUpTLS();
    }
    if (code == MOSQ_ERR_SUCCESS) {
        code = mosquitto_connect_async(connection_, broker_.host.c_str(), broker_.port,
                                       static_cast<int>(broker_.keepAlive.count()));
    }
    if (code != MOSQ_ERR_SUCCESS) {
        const bool refused = code == MOSQ_ERR_ERRNO && errno == ECONNREFUSED;
        const std::string reason = "cannot connect to the push broker: " + describeError(code);
        if (!refused) {
            fail(reason);
            return false;
        }
        noteRefusal(reason);
    }
    return true;
}

bool MQTTPushClient::waitToConnectAgain() {
    retryWake_ = ringAfter(kConnectRetryInterval, &Alarm::retryDue);
    debugLog("push client refused (", refusal_, "), trying again");
    return waitOnAlarm("to connect again", [this]() -> std::optional<bool> {
        if (alarm_->connectTimeUp.load()) {
            fail(refusal_);
            return false;
        }
        if (alarm_->retryDue.exchange(false)) {
            return true;
        }
        return std::nullopt;
    });
}

bool MQTTPushClient::waitOnAlarm(const char* what, const std::function<std::optional<bool>()>& decide) {
    for (;;) {
        if (stopping_.load()) {
            return false;
        }
        if (const std::optional<bool> decided = decide()) {
            return *decided;
        }
        pollfd watched{alarm_->fd, POLLIN, 0};
        if (::poll(&watched, 1, kWaitWithoutEnd) < 0 && errno != EINTR) {
            fail(std::string("waiting ") + what + " failed: " + std::strerror(errno));
            return false;
        }
        alarm_->quiet();
    }
}

int MQTTPushClient::setUpTLS() {
    // The connection gets a TLS context of ours: libmosquitto would read the system's authorities
    // again into a context of its own at every connect.
    OwnedStore fromFile;
    if (broker_.caFile) {
        fromFile.reset(X509_STORE_new());
        if (fromFile && X509_STORE_load_file(fromFile.get(), broker_.caFile->c_str()) != 1) {
            fromFile.reset();
        }
    }
    X509_STORE* const trusted = broker_.caFile ? fromFile.get() : systemAuthorities_->store();
    const OwnedContext context = trusted ? clientContext(trusted, broker_.host) : nullptr;
    if (!context) {
        return MOSQ_ERR_TLS;
    }
    // It takes a reference of its own, and is told to leave the context as it is (it would
    // otherwise apply its own set-up, which asks for a CA file).
    const int code = mosquitto_void_option(connection_, MOSQ_OPT_SSL_CTX, context.get());
    return code == MOSQ_ERR_SUCCESS ? mosquitto_int_option(connection_, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0) : code;
}

void MQTTPushClient::turn() {
    while (!stopping_.load() && !failed_ && !refused_) {
        const int socket = mosquitto_socket(connection_);
        // The broker's end of the connection closing is heard as it happens.
        const short wanted =
            static_cast<short>(POLLIN | POLLRDHUP | (wantsToWrite() ? POLLOUT : 0));
        pollfd watched[2] = {
            {socket, wanted, 0},
            {alarm_->fd, POLLIN, 0},
        };
        const int wait = holdsReadBytes() ? 0 : kTurnMilliseconds;
        if (::poll(watched, 2, wait) < 0 && errno != EINTR) {
            fail(std::string("waiting on the connection failed: ") + std::strerror(errno));
            return;
        }
        if (stopping_.load()) {
            return;
        }
        if (watched[1].revents & POLLIN) {
            alarm_->quiet();
        }
        if (!connected_ && alarm_->connectTimeUp.load()) {
            fail(refusal_.empty() ? "the push broker did not accept the connection in time" : refusal_);
            return;
        }
        serve(watched[0].revents);
        countBytesRead();
    }
}

void MQTTPushClient::countBytesRead() {
    const auto* tls = connection_ ? static_cast<const SSL*>(mosquitto_ssl_get(connection_)) : nullptr;
    BIO* const socket = tls ? SSL_get_rbio(tls) : nullptr;
    if (!socket) {
        return;
    }
    const std::uint64_t read = BIO_number_read(socket);
    bytesRead_.fetch_add(read - std::exchange(connectionBytesCounted_, read));
}

bool MQTTPushClient::holdsReadBytes() const {
    const auto* tls = static_cast<const SSL*>(mosquitto_ssl_get(connection_));
    return tls && SSL_pending(tls) > 0;
}

void MQTTPushClient::serve(short events) {
    // The library takes a connect refused while it was pending for one still under way, and the
    // socket would then wake every wait at once: an error or a hang-up it does not report ends
    // the connection here.
    if (events & POLLERR) {
        breakOff("the connection to the push broker failed: " + socketError(mosquitto_socket(connection_)));
        return;
    }
    int code = MOSQ_ERR_SUCCESS;
    if (subscribeUnwritten_ && !writeSubscribe()) {
        return;
    }
    if ((events & (POLLIN | POLLHUP | POLLRDHUP)) || holdsReadBytes()) {
        code = readWhatCame();
        keepWhatWasRead();
    }
    // Written only now, after every payload read was kept: the acknowledgements among it.
    if (keepFailed_) {
        dropWithoutAcknowledging();
        return;
    }
    // Nor while payloads wait for the registration to be reported first.
    if (code == MOSQ_ERR_SUCCESS && (events & POLLOUT) && beforeRegistration_.empty()) {
        code = mosquitto_loop_write(connection_, 1);
    }
    if (code == MOSQ_ERR_SUCCESS) {
        code = mosquitto_loop_misc(connection_);
    }
    // A broker that closed its end is read to the end first: what it sent before is kept.
    if (code != MOSQ_ERR_SUCCESS) {
        fail("the connection to the push broker ended: " + describeError(code));
    } else if (events & POLLHUP) {
        breakOff(connected_ ? "the push broker closed the connection"
                            : "cannot connect to the push broker: the connection was refused or closed");
    }
}

int MQTTPushClient::readWhatCame() {
    // The library reads one packet a call: what came together is read together, and kept in one
    // go before any of it is acknowledged.
    int code = MOSQ_ERR_SUCCESS;
    for (int packets = 0; packets < kMostPacketsARead && code == MOSQ_ERR_SUCCESS && !keepFailed_; ++packets) {
        code = mosquitto_loop_read(connection_, 1);
        // The SUBSCRIBE goes out before any acknowledgement is queued behind it.
        if (subscribeUnwritten_ || (!holdsReadBytes() && !socketReadable())) {
            break;
        }
    }
    return code;
}

bool MQTTPushClient::wantsToWrite() const {
    // Acknowledgements of payloads held back wait for the registration: the socket's readiness
    // for them would only wake the wait again and again.
    return mosquitto_want_write(connection_) && (subscribeUnwritten_ || beforeRegistration_.empty());
}

bool MQTTPushClient::writeSubscribe() {
    // Payloads read in the same step as the CONNACK have their acknowledgements queued behind
    // the SUBSCRIBE: they are kept first, without waiting for the registration. libmosquitto
    // reads on past the CONNACK only while its TLS record holds more, so this runs where the
    // first payloads share the CONNACK's record: behind a TLS-terminating proxy that encrypts
    // what the broker wrote at once together. mosquitto itself writes each packet in records of
    // its own.
    if (!beforeRegistration_.empty()) {
        reportHeldBack();
        keepWhatWasRead();
        if (keepFailed_) {
            dropWithoutAcknowledging();
            return false;
        }
    }
    const int code = mosquitto_loop_write(connection_, 1);
    if (code != MOSQ_ERR_SUCCESS) {
        fail("the connection to the push broker ended: " + describeError(code));
        return false;
    }
    // Until the socket has taken it all, nothing more is read.
    subscribeUnwritten_ = mosquitto_want_write(connection_);
    return !subscribeUnwritten_;
}

bool MQTTPushClient::socketReadable() const {
    pollfd watched{mosquitto_socket(connection_), POLLIN, 0};
    return watched.fd >= 0 && ::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN);
}

void MQTTPushClient::keepWhatWasRead() {
    if (std::exchange(commitPending_, false) && !keepFailed_ && !delegate_.pushClientDidReadPayloads()) {
        keepFailed_ = true;
    }
}

void MQTTPushClient::dropWithoutAcknowledging() {
    fail("a payload could not be kept; the push broker keeps it for the next connection");
    // Destroyed without a goodbye, so nothing queued (its acknowledgement among it) is written.
    mosquitto_destroy(connection_);
    connection_ = nullptr;
}

void MQTTPushClient::breakOff(const std::string& reason) {
    if (connected_) {
        fail(reason);
    } else {
        noteRefusal(reason);
    }
}

void MQTTPushClient::noteRefusal(const std::string& reason) {
    refused_ = true;
    refusal_ = reason;
}

void MQTTPushClient::disconnect() {
    // A polite goodbye that keeps the session. What was queued before it (the acknowledgements of
    // what was read and kept) goes first; the library closes the connection once the goodbye is
    // written.
    if (!connection_ || keepFailed_ || !beforeRegistration_.empty() || mosquitto_disconnect(connection_) != MOSQ_ERR_SUCCESS) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kGoodbyeTime;
    while (mosquitto_want_write(connection_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watched{mosquitto_socket(connection_), POLLOUT, 0};
        if (left.count() <= 0 || watched.fd < 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0 ||
            mosquitto_loop_write(connection_, 1) != MOSQ_ERR_SUCCESS) {
            return;
        }
    }
}

void MQTTPushClient::fail(const std::string& reason) {
    if (!mayReport()) {
        return;
    }
    failed_ = true;
    debugLog("push client failed: ", reason);
    delegate_.pushClientDidFail(reason);
}

void MQTTPushClient::didConnect(int code, int flags) {
    if (code != 0) {
        fail(std::string("the push broker refused the connection: ") + mosquitto_connack_string(code));
        return;
    }
    connected_ = true;
    // The connect's time-out ends here: what a kept session holds comes ahead of the
    // subscription's acknowledgement, however long it takes to read.
    clock_.cancelWake(connectWake_);
    // A kept session need not hold the subscription (its client may have gone before the broker
    // took it): every connection subscribes, and only the acknowledgement registers.
    if (flags & kSessionPresent) {
        debugLog("push client connected to the session the broker kept");
    }
    const int subscribed = mosquitto_subscribe(connection_, &subscription_, topic_.c_str(), kQoS);
    if (subscribed != MOSQ_ERR_SUCCESS) {
        fail("cannot subscribe: " + describeError(subscribed));
        return;
    }
    subscribeUnwritten_ = true;
}

void MQTTPushClient::didSubscribe(int messageID, int grantedCount, const int* granted) {
    if (messageID != subscription_ || !mayReport()) {
        return;
    }
    if (grantedCount < 1 || granted[0] == kRefusedSubscription) {
        fail("the push broker refused the subscription");
        return;
    }
    reportRegistered();
}

void MQTTPushClient::reportRegistered() {
    if (registered_ || !mayReport()) {
        return;
    }
    registered_ = true;
    debugLog("push client registered");
    delegate_.pushClientDidRegister(clientID_);
    reportHeldBack();
}

void MQTTPushClient::reportHeldBack() {
    std::vector<std::string> held = std::exchange(beforeRegistration_, {});
    beforeRegistrationBytes_ = 0;
    for (std::string& bytes : held) {
        report(std::move(bytes));
    }
}

void MQTTPushClient::report(std::string bytes) {
    if (keepFailed_) {
        return;
    }
    if (reported_.report(delegate_, std::move(bytes))) {
        commitPending_ = true;
    } else {
        keepFailed_ = true;
    }
}

void MQTTPushClient::didReceive(const mosquitto_message& message) {
    // Its acknowledgement is queued already: once one payload was not kept, none after it is
    // reported (they would be kept ahead of it), and none is acknowledged.
    if (keepFailed_ || !mayReport()) {
        keepFailed_ = true;
        return;
    }
    const auto size = static_cast<std::size_t>(message.payloadlen);
    if (size > kMaxPayloadBytes) {
        debugLog("push payload dropped: ", size, " bytes");
        return;
    }
    std::string bytes(static_cast<const char*>(message.payload), size);
    // What a kept session brings comes ahead of the subscription's acknowledgement; it is newer
    // than what the registration's drain brings, so it is reported after the registration.
    if (!registered_) {
        if (beforeRegistration_.empty()) {
            debugLog("push client holds back what came before its registration");
        }
        beforeRegistrationBytes_ += size;
        beforeRegistration_.push_back(std::move(bytes));
        // Only a broker whose window is wider than the bound comes here: what is held is kept
        // (and acknowledged) now, so it is stored before the older messages the registration's
        // drain brings.
        if (beforeRegistrationBytes_ > kMostBytesBeforeRegistration) {
            debugLog("push client: payloads before the registration reported without it");
            reportHeldBack();
        }
        return;
    }
    report(std::move(bytes));
}

void MQTTPushClient::didDisconnect(int code) {
    if (code != 0) {
        fail("the push broker connection was lost: " + describeError(code));
    }
}

void MQTTPushClient::onConnect(mosquitto*, void* self, int code, int flags) {
    static_cast<MQTTPushClient*>(self)->didConnect(code, flags);
}

void MQTTPushClient::onSubscribe(mosquitto*, void* self, int messageID, int grantedCount, const int* granted) {
    static_cast<MQTTPushClient*>(self)->didSubscribe(messageID, grantedCount, granted);
}

void MQTTPushClient::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    static_cast<MQTTPushClient*>(self)->didReceive(*message);
}

void MQTTPushClient::onDisconnect(mosquitto*, void* self, int code) {
    static_cast<MQTTPushClient*>(self)->didDisconnect(code);
}

}  // namespace quelto
