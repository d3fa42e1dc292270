/*
 * A plain MQTT client for talking to the local push broker over TLS. The library's network thread
 * runs the callbacks, which record the connection, acknowledgements and payloads through the
 * waiter; the test's thread blocks on that waiter, so connecting, subscribing and publishing each
 * return only after the broker has answered or the wait has given up with a failed expectation.
 */
#include "support/BareMQTTClient.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <algorithm>

#include "push-broker/LocalPushBroker.h"

namespace quelto::testing {

BareMQTTClient::BareMQTTClient(const std::string& clientID, const LocalPushBroker& broker,
                               const PushCredentials& credentials, Session session)
    : connection_(mosquitto_new(clientID.c_str(), session == Session::Clean, this)) {
    // The self argument is the pointer given to mosquitto_new, since captureless lambdas must
    // serve as C callbacks. Code 0 means the broker accepted the connection.
    mosquitto_connect_callback_set(connection_, [](mosquitto*, void* self, int code) {
        auto* client = static_cast<BareMQTTClient*>(self);
        client->waiter_.change([&] { client->connected_ = code == 0; });
    });
    mosquitto_subscribe_callback_set(connection_, [](mosquitto*, void* self, int, int, const int*) {
        auto* client = static_cast<BareMQTTClient*>(self);
        client->waiter_.change([&] { ++client->acknowledged_; });
    });
    // Subscriptions and publications raise the same counter, so only one of them should be in
    // flight at a time.
    mosquitto_publish_callback_set(connection_, [](mosquitto*, void* self, int) {
        auto* client = static_cast<BareMQTTClient*>(self);
        client->waiter_.change([&] { ++client->acknowledged_; });
    });
    mosquitto_message_callback_set(connection_, [](mosquitto*, void* self, const mosquitto_message* message) {
        auto* client = static_cast<BareMQTTClient*>(self);
        client->waiter_.change([&] {
            // The payload is a pointer and a length without a terminator, and the library frees it
            // after the callback, so the bytes are copied here.
            client->messages_.emplace_back(static_cast<const char*>(message->payload),
                                           static_cast<std::size_t>(message->payloadlen));
        });
    });
    // The protocol version, credentials and CA file have to be set before connecting, as they
    // shape the handshake.
    mosquitto_int_option(connection_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_username_pw_set(connection_, credentials.appID.c_str(), credentials.appSecret.c_str());
    mosquitto_tls_set(connection_, broker.caFile().c_str(), nullptr, nullptr, nullptr, nullptr);
    mosquitto_connect_async(connection_, broker.host().c_str(), broker.port(), 30);
    mosquitto_loop_start(connection_);
    EXPECT_TRUE(waiter_.waitFor([this] { return connected_; }));
}

BareMQTTClient::~BareMQTTClient() {
    mosquitto_disconnect(connection_);
    // Without force, this waits for the network thread to finish, which it does only after the
    // disconnect above. Once it has ended, no callback can touch this object.
    mosquitto_loop_stop(connection_, false);
    mosquitto_destroy(connection_);
}

void BareMQTTClient::subscribe(const std::string& topic) {
    // Read before sending, so a quick answer is not missed: with 2 counted before, the wait ends
    // when the counter reaches 3.
    const int before = acknowledgements();
    mosquitto_subscribe(connection_, nullptr, topic.c_str(), 1);
    EXPECT_TRUE(waiter_.waitFor([&] { return acknowledged_ > before; }));
}

void BareMQTTClient::publish(const std::string& topic, const std::string& payload) {
    const int before = acknowledgements();
    // At quality of service 1 the publish callback comes with the broker's acknowledgement, not
    // merely once the bytes are sent.
    mosquitto_publish(connection_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false);
    EXPECT_TRUE(waiter_.waitFor([&] { return acknowledged_ > before; }));
}

bool BareMQTTClient::waitForMessage(const std::string& payload) {
    // Compares whole payloads, and messages are never removed, so one that arrived before the call
    // also counts.
    return waiter_.waitFor([&] { return std::find(messages_.begin(), messages_.end(), payload) != messages_.end(); });
}

std::vector<std::string> BareMQTTClient::messages() {
    // Copied under the waiter's lock, because the network thread may be adding a message
    // meanwhile.
    std::lock_guard lock(waiter_.mutex());
    return messages_;
}

int BareMQTTClient::acknowledgements() {
    std::lock_guard lock(waiter_.mutex());
    return acknowledged_;
}

}  // namespace quelto::testing
