#pragma once
// Shared helpers of the push tests: a world signed in with its database, its API on a fake
// server, the network reachable and push clients faked; payloads and carriers as the service
// sends them.

#include <algorithm>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "ChatTesting.h"
#include "chat/QVChatsManager.h"
#include "core/NetWorkCore.h"
#include "services/CrashReporter.h"
#include "services/Reachability.h"
#include "support/FakePushClient.h"
#include "support/RestTest.h"

namespace quelto::testing {

// An in-app event as the push service sends it.
inline nlohmann::json eventPayload(std::int32_t action, nlohmann::json data = nlohmann::json::object()) {
    return {{"type", 1}, {"action", action}, {"data", std::move(data)}};
}

// A chat message of content type 4 carrying `event`; from the service unless a sender is given.
inline nlohmann::json carrierMessage(const std::string& msgID, const nlohmann::json& event,
                                     std::optional<std::int64_t> sender = std::nullopt) {
    nlohmann::json message = {{"msg_id", msgID},
                              {"send_time", "2015-03-20T10:00:00Z"},
                              {"receiver_id", kMe},
                              {"type", 0},
                              {"content_type", 4},
                              {"text", event.dump()}};
    if (sender) {
        message["sender"] = {{"id", *sender}, {"nickname", "peer"}};
    }
    return message;
}

// A payload carrying a chat message.
inline nlohmann::json messagePayload(const nlohmann::json& message) { return {{"type", 0}, {"data", message}}; }

class PushTest : public WorldTest {
protected:
    PushTest() { signInWithDatabase(kMe); }

    // Lets what the chat queue has posted for the main thread arrive, and what that posted back
    // (an event's record once it has run) be done.
    void settle() {
        do {
            chats.onChatQueue([] {});
        } while (world.loop().pump() > 0);
    }

    // The running fake client, started when none runs.
    FakePushClient& client() {
        if (!push.current()) {
            chats.registerTokenToGeTui("");
        }
        return *push.current();
    }

    // A payload delivered by the running client, and handled.
    void deliver(const nlohmann::json& payload) {
        client().deliverPayload(payload.dump());
        settle();
    }

    // How many log lines hold `fragment`.
    static std::size_t logLines(std::string_view fragment) {
        const auto lines = CrashReporter::sharedInstance().recentLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
    }

    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        const auto requests = server.requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.method == method && request.path == path;
        }));
    }

    FakeServer server;
    FakePushService push;

private:
    // Before the chat manager exists, so the first status is no news to it.
    bool ready_ = [this] {
        useApiServer(server);
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        return true;
    }();

protected:
    QVChatsManager& chats = QVChatsManager::sharedInstance();
};

}  // namespace quelto::testing
