#pragma once
// The chat manager, as far as the shell needs it: the unread count behind the messages red
// point, the push client started with the device token and stopped, the badge counter of
// local notifications, and the clean-up at logout.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Observable.h"

namespace quelto {

class QVChatsManager {
public:
    static QVChatsManager& sharedInstance();

    Observable<std::int64_t> unReadMsgCount{0};

    // Starts the push client when none is running and hands it the token ("" for none).
    void registerTokenToGeTui(const std::string& deviceToken);
    void stopGeTui();
    // 1 while the push client runs, 0 otherwise.
    int geTuiStatus() const { return pushClientToken_ ? 1 : 0; }
    // The token the running push client was given; none while stopped.
    const std::optional<std::string>& pushClientToken() const { return pushClientToken_; }
    // How many push clients were started.
    int pushClientStarts() const { return pushClientStarts_; }

    std::int64_t badgeNumber() const { return badgeNumber_; }
    void cleanBadgeNumber() { badgeNumber_ = 0; }

    // At logout: unread count 0, the server asked to forget the push client identifier (while
    // the token is still set), the push client stopped.
    void clean();

private:
    void unregisterClientID();

    std::optional<std::string> pushClientToken_;
    int pushClientStarts_ = 0;
    std::int64_t badgeNumber_ = 0;
};

}  // namespace quelto
