#pragma once
// Stand-in for the system's push registration: the app registers its notification types and
// asks for a device token; the system answers later, on the main thread, with the token or a
// failure. Nothing answers on its own here: the system (a test, or the run command) delivers
// the answer with deliverDeviceToken or deliverFailure. One per application context.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quelto {

class RemoteNotifications {
public:
    // The notification types of a registration: badge 1, sound 2, alert 4.
    static constexpr int kBadge = 1;
    static constexpr int kSound = 2;
    static constexpr int kAlert = 4;

    using TokenHandler = std::function<void(const std::vector<std::uint8_t>& deviceToken)>;
    using FailureHandler = std::function<void(const std::string& error)>;

    static RemoteNotifications& sharedInstance();

    // Where the answers go (the application delegate).
    void setHandlers(TokenHandler onToken, FailureHandler onFailure);

    void registerUserNotificationSettings(int types);
    void registerForRemoteNotifications();
    int registeredTypes() const;
    bool isRegisteredForRemoteNotifications() const;

    // The system's answers, delivered on the main thread at its next turn.
    void deliverDeviceToken(std::vector<std::uint8_t> deviceToken);
    void deliverFailure(std::string error);

    // A token as the platform describes it: "<" hex digits in groups of eight separated by
    // spaces ">".
    static std::string description(const std::vector<std::uint8_t>& deviceToken);

private:
    // Calls the handler, as it is then, with `value` at the main thread's next turn.
    template <class Handler, class Value>
    void deliver(Handler RemoteNotifications::*handler, Value value);

    mutable std::mutex mutex_;
    TokenHandler onToken_;
    FailureHandler onFailure_;
    int types_ = 0;
    bool registered_ = false;
};

}  // namespace quelto
