/*
 * Keeps what the app registered for and passes the system's answer, a device token or a failure,
 * to the matching handler. Both deliver calls go through one template that posts to the main
 * queue, and one mutex guards the handlers, the types and the registered flag, so they may be
 * called from other threads.
 */
#include "services/RemoteNotifications.h"

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"

namespace quelto {

RemoteNotifications& RemoteNotifications::sharedInstance() {
    return AppContext::current().shared<RemoteNotifications>();
}

void RemoteNotifications::setHandlers(TokenHandler onToken, FailureHandler onFailure) {
    std::lock_guard lock(mutex_);
    onToken_ = std::move(onToken);
    onFailure_ = std::move(onFailure);
}

void RemoteNotifications::registerUserNotificationSettings(int types) {
    std::lock_guard lock(mutex_);
    types_ = types;
}

void RemoteNotifications::registerForRemoteNotifications() {
    std::lock_guard lock(mutex_);
    registered_ = true;
}

int RemoteNotifications::registeredTypes() const {
    std::lock_guard lock(mutex_);
    return types_;
}

bool RemoteNotifications::isRegisteredForRemoteNotifications() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

template <class Handler, class Value>
void RemoteNotifications::deliver(Handler RemoteNotifications::*handler, Value value) {
    // The pointer to member names which handler to use without reading it yet, so one set between
    // the post and its turn still gets the answer.
    DispatchQueue::main().async([this, handler, value = std::move(value)] {
        Handler current;
        {
            // Copied under the lock and called after it, so a handler may call back into this
            // class without deadlocking.
            std::lock_guard lock(mutex_);
            current = this->*handler;
        }
        if (current) {
            current(value);
        }
    });
}

void RemoteNotifications::deliverDeviceToken(std::vector<std::uint8_t> deviceToken) {
    deliver(&RemoteNotifications::onToken_, std::move(deviceToken));
}

void RemoteNotifications::deliverFailure(std::string error) {
    deliver(&RemoteNotifications::onFailure_, std::move(error));
}

std::string RemoteNotifications::description(const std::vector<std::uint8_t>& deviceToken) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < deviceToken.size(); ++i) {
        // Four bytes make eight digits, so a space precedes bytes 4, 8 and so on: 01 ab 02 ff 10
        // gives "<01ab02ff 10>", and an empty token "<>".
        if (i > 0 && i % 4 == 0) {
            text += ' ';
        }
        text += kDigits[deviceToken[i] >> 4];
        text += kDigits[deviceToken[i] & 0x0f];
    }
    return text + ">";
}

}  // namespace quelto
