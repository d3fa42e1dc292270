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

void RemoteNotifications::deliverDeviceToken(std::vector<std::uint8_t> deviceToken) {
    DispatchQueue::main().async([this, deviceToken = std::move(deviceToken)] {
        TokenHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = onToken_;
        }
        if (handler) {
            handler(deviceToken);
        }
    });
}

void RemoteNotifications::deliverFailure(std::string error) {
    DispatchQueue::main().async([this, error = std::move(error)] {
        FailureHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = onFailure_;
        }
        if (handler) {
            handler(error);
        }
    });
}

std::string RemoteNotifications::description(const std::vector<std::uint8_t>& deviceToken) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < deviceToken.size(); ++i) {
        if (i > 0 && i % 4 == 0) {
            text += ' ';
        }
        text += kDigits[deviceToken[i] >> 4];
        text += kDigits[deviceToken[i] & 0x0f];
    }
    return text + ">";
}

}  // namespace quelto
