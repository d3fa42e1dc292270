#pragma once
// The service's side of the push broker: publishes payloads at QoS 1 to a client's topic over
// one MQTT connection with the service's account.
//
// Its own thread drives the connection (poll on the socket and on a wake-up, libmosquitto's read,
// write and keep-alive steps). After any failure (the broker gone, a refused connect, a TLS error
// a stopped broker leaves) it connects again every short while until it is destroyed, each time
// with a fresh client. It keeps every payload until the broker has acknowledged it (PUBACK) and
// publishes those not yet acknowledged again on the next connection: a payload may reach the
// broker twice, never not at all. `publish` and `waitUntilDelivered` may be called from any
// thread; the destructor ends the thread and drops what is still unacknowledged.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct mosquitto;

namespace quelto {

class LocalPushBroker;

class PushPublisher {
public:
    // Connects and waits until the broker accepted the connection; throws std::runtime_error
    // when it did not within a deadline made for a busy machine, or refused it.
    explicit PushPublisher(const LocalPushBroker& broker);
    ~PushPublisher();
    PushPublisher(const PushPublisher&) = delete;
    PushPublisher& operator=(const PushPublisher&) = delete;

    // Queues the payload for the client's topic, to be published now or once connected again;
    // false (logged) only when it could never be published (the identifier makes no valid topic,
    // or the payload is too large for MQTT).
    bool publish(const std::string& clientID, const std::string& payload);

    // True once the broker has acknowledged everything published so far; false when `limit`
    // passed first.
    bool waitUntilDelivered(std::chrono::milliseconds limit);

private:
    struct Message {
        std::string topic;
        std::string payload;
    };
    class Connection;

    void run();
    // One connection, from its connect to its failure or the publisher's end.
    void serve(Connection& connection);
    // Waits for the socket or a wake-up, then reads, writes and keeps the connection alive as
    // libmosquitto needs; false when the connection failed.
    bool exchange(mosquitto* client);
    // Hands the connection what it has not been given yet, up to a window of unacknowledged
    // messages (libmosquitto's message ids repeat after 65535); false when it failed.
    bool handOver(Connection& connection);
    void connected();
    void refuse(const std::string& reason);
    void acknowledge(int messageID);
    void wake();
    bool isStopping();
    void stop();

    const std::string host_;
    const int port_;
    const std::string caFile_;
    const std::string user_;
    const std::string password_;
    const int wake_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool hasConnected_ = false;
    std::string refusal_;
    // Published and not yet acknowledged, by the order of publishing.
    std::map<std::uint64_t, Message> unacknowledged_;
    std::uint64_t nextSerial_ = 0;
    // Of the current connection: what it was given and is unacknowledged, by its message id,
    // and the serial up to which it was given everything.
    std::map<int, std::uint64_t> serialOfMessage_;
    std::uint64_t handedUpTo_ = 0;

    std::thread thread_;
};

}  // namespace quelto
