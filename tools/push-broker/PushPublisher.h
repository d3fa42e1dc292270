#pragma once
// The service's side of the push broker: one MQTT connection with the service's account that
// publishes payloads at QoS 1 to a client's topic. libmosquitto's own thread runs the connection
// and reconnects after the broker went away; `publish` may be called from any thread.

#include <condition_variable>
#include <mutex>
#include <string>

struct mosquitto;

namespace quelto {

class LocalPushBroker;

class PushPublisher {
public:
    // Connects and waits until the broker accepted the connection; throws std::runtime_error
    // when it did not within a few seconds.
    explicit PushPublisher(const LocalPushBroker& broker);
    ~PushPublisher();
    PushPublisher(const PushPublisher&) = delete;
    PushPublisher& operator=(const PushPublisher&) = delete;

    // Hands the payload to the broker for the client's topic; false (logged) when it cannot,
    // such as while the broker is away.
    bool publish(const std::string& clientID, const std::string& payload);

private:
    static void onConnect(mosquitto*, void* self, int code);

    mosquitto* connection_ = nullptr;
    std::mutex mutex_;
    std::condition_variable connected_;
    bool hasConnected_ = false;
};

}  // namespace quelto
