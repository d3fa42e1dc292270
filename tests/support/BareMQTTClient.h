#pragma once
// A bare MQTT client with the app's account, as anyone holding the app's credentials could
// write: it subscribes and publishes wherever it likes. libmosquitto's own thread runs it; each
// step waits for the broker's answer. Its session is clean unless it is kept: then the broker
// keeps what is published to its subscriptions while it is away (across the broker's own
// restarts) and hands it over when a client of the same identifier comes back.

#include <string>
#include <vector>

#include "services/PushClient.h"
#include "support/PushRecorder.h"

struct mosquitto;

namespace quelto {

class LocalPushBroker;

namespace testing {

class BareMQTTClient {
public:
    enum class Session { Clean, Kept };

    BareMQTTClient(const std::string& clientID, const LocalPushBroker& broker, const PushCredentials& credentials,
                   Session session = Session::Clean);
    ~BareMQTTClient();
    BareMQTTClient(const BareMQTTClient&) = delete;
    BareMQTTClient& operator=(const BareMQTTClient&) = delete;

    // Each waits for the broker's acknowledgement.
    void subscribe(const std::string& topic);
    void publish(const std::string& topic, const std::string& payload);

    bool waitForMessage(const std::string& payload);
    std::vector<std::string> messages();

private:
    int acknowledgements();

    mosquitto* connection_;
    Waiter waiter_;
    bool connected_ = false;
    int acknowledged_ = 0;
    std::vector<std::string> messages_;
};

}  // namespace testing
}  // namespace quelto
