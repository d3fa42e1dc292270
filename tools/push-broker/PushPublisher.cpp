#include "push-broker/PushPublisher.h"

#include <mosquitto.h>

#include <chrono>
#include <iostream>
#include <stdexcept>

#include "push-broker/LocalPushBroker.h"
#include "services/MQTTPushClient.h"

namespace quelto {

namespace {

constexpr auto kConnectDeadline = std::chrono::seconds(10);
constexpr int kKeepAliveSeconds = 30;
constexpr int kQoS = 1;

void requireSuccess(int code, const char* what) {
    if (code != MOSQ_ERR_SUCCESS) {
        throw std::runtime_error(std::string("push publisher: ") + what + ": " + mosquitto_strerror(code));
    }
}

}  // namespace

PushPublisher::PushPublisher(const LocalPushBroker& broker) {
    mosquitto_lib_init();
    connection_ = mosquitto_new(nullptr, true, this);
    if (!connection_) {
        throw std::runtime_error("push publisher: no MQTT client");
    }
    try {
        mosquitto_connect_callback_set(connection_, &PushPublisher::onConnect);
        requireSuccess(mosquitto_int_option(connection_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311), "protocol");
        const LocalPushBroker::Account& account = broker.serviceAccount();
        requireSuccess(mosquitto_username_pw_set(connection_, account.user.c_str(), account.password.c_str()),
                       "account");
        requireSuccess(mosquitto_tls_set(connection_, broker.caFile().c_str(), nullptr, nullptr, nullptr, nullptr),
                       "TLS");
        requireSuccess(mosquitto_connect_async(connection_, broker.host().c_str(), broker.port(), kKeepAliveSeconds),
                       "connecting");
        requireSuccess(mosquitto_loop_start(connection_), "starting");
        std::unique_lock lock(mutex_);
        if (!connected_.wait_for(lock, kConnectDeadline, [this] { return hasConnected_; })) {
            throw std::runtime_error("push publisher: the broker did not accept the connection");
        }
    } catch (...) {
        mosquitto_disconnect(connection_);
        mosquitto_loop_stop(connection_, false);
        mosquitto_destroy(connection_);
        throw;
    }
}

PushPublisher::~PushPublisher() {
    mosquitto_disconnect(connection_);
    mosquitto_loop_stop(connection_, false);
    mosquitto_destroy(connection_);
}

bool PushPublisher::publish(const std::string& clientID, const std::string& payload) {
    const std::string topic = MQTTPushClient::topicOf(clientID);
    const int code = mosquitto_publish(connection_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                       payload.data(), kQoS, false);
    if (code != MOSQ_ERR_SUCCESS) {
        std::clog << "push publisher: not published: " << mosquitto_strerror(code) << std::endl;
        return false;
    }
    return true;
}

void PushPublisher::onConnect(mosquitto*, void* self, int code) {
    auto* publisher = static_cast<PushPublisher*>(self);
    if (code != 0) {
        std::clog << "push publisher: refused: " << mosquitto_connack_string(code) << std::endl;
        return;
    }
    std::lock_guard lock(publisher->mutex_);
    publisher->hasConnected_ = true;
    publisher->connected_.notify_all();
}

}  // namespace quelto
