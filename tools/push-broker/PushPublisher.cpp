/*
 * Publishes queued payloads to a mosquitto broker at QoS 1 and holds them until the broker has
 * acknowledged them. `publish` puts a message into a map under the lock and signals an eventfd;
 * the publisher's thread polls that descriptor together with the socket, gives waiting messages to
 * the current connection and learns of acknowledgements through libmosquitto's callbacks. When a
 * connection fails, the thread drops its client, pauses and starts over with what is still
 * unacknowledged. The callbacks run on that same thread, inside libmosquitto's read, write and
 * keep-alive steps, and may take the lock, so those steps must be called without it.
 */
#include "push-broker/PushPublisher.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <stdexcept>

#include "push-broker/LocalPushBroker.h"
#include "services/MQTTPushClient.h"

namespace quelto {

namespace {

// A busy machine may take long to start a thread and finish a TLS handshake; the tests wait as
// long for their steps.
constexpr auto kConnectDeadline = std::chrono::seconds(120);
constexpr auto kRetryInterval = std::chrono::milliseconds(100);
// The keep-alive steps are taken at least this often.
constexpr int kPollMilliseconds = 1000;
constexpr int kKeepAliveSeconds = 30;
// At level 1 libmosquitto calls onPublish when the PUBACK arrives; at level 0 it would do so once
// the packet was sent, and messages would be forgotten that the broker may not have got.
constexpr int kQoS = 1;
// A PUBLISH packet's fixed parts besides the topic's and the payload's bytes: the topic's
// length and the message id.
constexpr std::size_t kPublishOverhead = 4;
// Unacknowledged messages a connection is given at most: far fewer than its message ids.
constexpr std::size_t kHandedWindow = 1000;

}  // namespace

// One MQTT client for one connection: a failed connection's client is dropped with what
// libmosquitto kept in it, and the next connection starts from a fresh one.
class PushPublisher::Connection {
public:
    // With a null id libmosquitto makes one up, which needs the clean session. `this` comes back
    // to the callbacks as `self`, so a Connection must stay where it was made, hence no copying.
    explicit Connection(PushPublisher& publisher)
        : publisher_(publisher), client_(mosquitto_new(nullptr, true, this)) {}
    ~Connection() {
        if (client_) {
            mosquitto_destroy(client_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Gives the client its account, TLS and callbacks; what went wrong, empty when nothing did.
    std::string setUp() {
        if (!client_) {
            return "no MQTT client";
        }
        mosquitto_connect_callback_set(client_, &Connection::onConnect);
        mosquitto_disconnect_callback_set(client_, &Connection::onDisconnect);
        mosquitto_publish_callback_set(client_, &Connection::onPublish);
        // The four calls run while this array is filled; the loop below just reports the first
        // that failed.
        const std::pair<const char*, int> steps[] = {
            {"threads", mosquitto_threaded_set(client_, true)},
            {"protocol", mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311)},
            {"account",
             mosquitto_username_pw_set(client_, publisher_.user_.c_str(), publisher_.password_.c_str())},
            {"TLS", mosquitto_tls_set(client_, publisher_.caFile_.c_str(), nullptr, nullptr, nullptr, nullptr)},
        };
        for (const auto& [what, code] : steps) {
            if (code != MOSQ_ERR_SUCCESS) {
                return std::string(what) + ": " + mosquitto_strerror(code);
            }
        }
        return {};
    }

    // False when the broker is not there (or did not take the connection).
    bool connect() {
        // libmosquitto sets up its share of OpenSSL on a process's first TLS connect, without a
        // lock: publishers connecting at once would each make it (and all but one leak).
        static std::mutex connects;
        std::lock_guard lock(connects);
        return mosquitto_connect(client_, publisher_.host_.c_str(), publisher_.port_, kKeepAliveSeconds) ==
               MOSQ_ERR_SUCCESS;
    }

    mosquitto* client() const { return client_; }
    bool isAccepted() const { return accepted_; }
    // The socket is asked as well as the flag: without an open connection it is negative, and poll
    // would ignore it.
    bool hasEnded() const { return ended_ || mosquitto_socket(client_) < 0; }

private:
    static void onConnect(mosquitto*, void* self, int code) {
        auto& connection = *static_cast<Connection*>(self);
        if (code != 0) {
            connection.ended_ = true;
            connection.publisher_.refuse(mosquitto_connack_string(code));
            return;
        }
        connection.accepted_ = true;
        connection.publisher_.connected();
    }
    static void onDisconnect(mosquitto*, void* self, int) { static_cast<Connection*>(self)->ended_ = true; }
    static void onPublish(mosquitto*, void* self, int messageID) {
        static_cast<Connection*>(self)->publisher_.acknowledge(messageID);
    }

    PushPublisher& publisher_;
    mosquitto* client_;
    bool accepted_ = false;
    bool ended_ = false;
};

PushPublisher::PushPublisher(const LocalPushBroker& broker)
    : host_(broker.host()),
      port_(broker.port()),
      caFile_(broker.caFile().string()),
      user_(broker.serviceAccount().user),
      password_(broker.serviceAccount().password),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) {
        throw std::runtime_error("push publisher: no wake-up descriptor");
    }
    static std::once_flag library;
    std::call_once(library, [] { mosquitto_lib_init(); });
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    // The wait ends with a connection, a refusal or the deadline. A broker that is merely not
    // there yet sets no refusal, so the thread goes on trying until the deadline.
    const bool answered =
        changed_.wait_for(lock, kConnectDeadline, [this] { return hasConnected_ || !refusal_.empty(); });
    if (!hasConnected_) {
        const std::string reason = answered ? refusal_ : "the broker did not accept the connection in time";
        // stop() takes the lock itself, so it must be free. The call is needed because the
        // destructor does not run when the constructor throws, and destroying a joinable
        // std::thread ends the process.
        lock.unlock();
        stop();
        throw std::runtime_error("push publisher: " + reason);
    }
}

PushPublisher::~PushPublisher() { stop(); }

// Wakes the thread in both places where it may wait: the pause in run() by changed_, the poll in
// exchange() by the eventfd. The descriptor is closed after the join, since the thread polls it
// until then.
void PushPublisher::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    wake();
    thread_.join();
    ::close(wake_);
}

bool PushPublisher::publish(const std::string& clientID, const std::string& payload) {
    std::string topic = MQTTPushClient::topicOf(clientID);
    // The topic check comes first and also limits the length to 65535 bytes, so the subtraction
    // cannot wrap around. With a 30-byte topic the payload may have 268435455 - 4 - 30 = 268435421
    // bytes.
    if (mosquitto_pub_topic_check2(topic.c_str(), topic.size()) != MOSQ_ERR_SUCCESS ||
        mosquitto_validate_utf8(topic.c_str(), static_cast<int>(topic.size())) != MOSQ_ERR_SUCCESS ||
        payload.size() > MQTT_MAX_PAYLOAD - kPublishOverhead - topic.size()) {
        std::clog << "push publisher: not published: no such topic, or too large" << std::endl;
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        unacknowledged_.emplace(++nextSerial_, Message{std::move(topic), payload});
    }
    wake();
    return true;
}

bool PushPublisher::waitUntilDelivered(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return unacknowledged_.empty(); });
}

void PushPublisher::run() {
    while (!isStopping()) {
        {
            Connection connection(*this);
            serve(connection);
        }
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kRetryInterval, [this] { return stopping_; });
    }
}

void PushPublisher::serve(Connection& connection) {
    if (const std::string problem = connection.setUp(); !problem.empty()) {
        refuse(problem);
        return;
    }
    if (!connection.connect()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Message ids begin anew with the fresh client, so an old entry could make an
        // acknowledgement erase the wrong message. Serials start at 1, so 0 makes handOver begin
        // with the oldest message left: of 5, 6 and 7, it sends 5 first.
        serialOfMessage_.clear();
        handedUpTo_ = 0;
    }
    while (!connection.hasEnded() && !isStopping()) {
        if (connection.isAccepted() && !handOver(connection)) {
            break;
        }
        if (!exchange(connection.client())) {
            break;
        }
    }
    if (isStopping()) {
        mosquitto_disconnect(connection.client());
        mosquitto_loop_write(connection.client(), 1);
    } else if (connection.isAccepted()) {
        std::clog << "push publisher: the connection ended; connecting again" << std::endl;
    }
}

bool PushPublisher::exchange(mosquitto* client) {
    const short events = static_cast<short>(POLLIN | (mosquitto_want_write(client) ? POLLOUT : 0));
    pollfd watched[] = {{mosquitto_socket(client), events, 0}, {wake_, POLLIN, 0}};
    if (::poll(watched, 2, kPollMilliseconds) < 0 && errno != EINTR) {
        return false;
    }
    // Reading sets the eventfd's counter back to 0, however many wake-ups it holds; otherwise poll
    // would return at once from then on. When a signal interrupted poll, both revents are still 0
    // and just the keep-alive step below runs.
    std::uint64_t wakes = 0;
    if ((watched[1].revents & POLLIN) && ::read(wake_, &wakes, sizeof wakes) < 0) {
        // Already empty.
    }
    const bool readable = (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    if (readable && mosquitto_loop_read(client, 1) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    const bool writable = (watched[0].revents & POLLOUT) != 0 && mosquitto_want_write(client);
    if (writable && mosquitto_loop_write(client, 1) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    return mosquitto_loop_misc(client) == MOSQ_ERR_SUCCESS;
}

bool PushPublisher::handOver(Connection& connection) {
    std::lock_guard lock(mutex_);
    // Continues after the last serial handed over. With 2500 waiting, the first 1000 are given; as
    // acknowledgements shrink serialOfMessage_, later rounds of serve() add more. The lock can be
    // held across mosquitto_publish because a QoS 1 acknowledgement comes in the later read step.
    for (auto message = unacknowledged_.upper_bound(handedUpTo_);
         message != unacknowledged_.end() && serialOfMessage_.size() < kHandedWindow; ++message) {
        const auto& [serial, content] = *message;
        int messageID = 0;
        const int code =
            mosquitto_publish(connection.client(), &messageID, content.topic.c_str(),
                              static_cast<int>(content.payload.size()), content.payload.data(), kQoS, false);
        if (code != MOSQ_ERR_SUCCESS) {
            std::clog << "push publisher: not handed to the connection: " << mosquitto_strerror(code) << std::endl;
            return false;
        }
        serialOfMessage_[messageID] = serial;
        handedUpTo_ = serial;
    }
    return true;
}

void PushPublisher::connected() {
    std::lock_guard lock(mutex_);
    hasConnected_ = true;
    changed_.notify_all();
}

void PushPublisher::refuse(const std::string& reason) {
    std::clog << "push publisher: refused: " << reason << std::endl;
    std::lock_guard lock(mutex_);
    refusal_ = reason;
    changed_.notify_all();
}

// Runs in the read step on the thread that also runs handOver, so the id has been recorded by
// then.
void PushPublisher::acknowledge(int messageID) {
    std::lock_guard lock(mutex_);
    const auto sent = serialOfMessage_.find(messageID);
    if (sent != serialOfMessage_.end()) {
        unacknowledged_.erase(sent->second);
        serialOfMessage_.erase(sent);
    }
    changed_.notify_all();
}

void PushPublisher::wake() {
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // Full: the thread has yet to take the earlier wake-ups, which wake it as well.
    }
}

bool PushPublisher::isStopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

}  // namespace quelto
