// A program that the push inbox's durability test runs and kills: signed in as user 42 in the
// given home, with the given API server, it runs the chat engine's push client on the broker at
// 127.0.0.1:<port> (under the given identifier, or "-" for a new one). Once connected it writes
// "registered<TAB><identifier>"; as the chat with the peer grows, "stored<TAB><count>"; with an
// expected count, once the chat holds that many, "ids<TAB><id>,<id>,..." in the chat's order, and it
// ends. Without one it runs until it is killed (or a few minutes have passed).
//
//   push-child <home> <server> <broker port> <CA file> <identifier or -> <expected count>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/LRSKeyValueStore.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "people/QVUser.h"
#include "services/PushClient.h"
#include "services/Reachability.h"

namespace {

using namespace quelto;

constexpr auto kTurn = std::chrono::milliseconds(20);
constexpr auto kLifetime = std::chrono::minutes(5);

// The one chat the peer's messages go into, once it is listed.
std::shared_ptr<QVConversation> peersChat() {
    const auto chats = QVChatsManager::sharedInstance().getConversations();
    return chats.empty() ? nullptr : chats.front();
}

std::size_t storedCount() {
    const auto chat = peersChat();
    const auto table = chat ? QVDBManager::getMessageDBName(*chat) : std::nullopt;
    const auto store = QVDBManager::sharedInstance().dbStore();
    return table && store ? static_cast<std::size_t>(store->getAllItemsCountFromTable(*table).value_or(0)) : 0;
}

std::string storedIDs() {
    std::string ids;
    for (const auto& message : QVDBManager::sharedInstance().readAllMessage(*peersChat())) {
        ids += (ids.empty() ? "" : ",") + message->msg_id.value_or("?");
    }
    return ids;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: push-child <home> <server> <broker port> <CA file> <identifier or -> <expected>\n";
        return 2;
    }
    const std::string identity = argv[5];
    const std::size_t expected = std::stoul(argv[6]);
    AppContext context(std::make_shared<SystemClock>(), argv[1]);
    // Its log would bury a sanitizer's report in the test's output.
    context.setLogSink([](std::string_view) {});
    AppSettings& settings = AppSettings::sharedInstance();
    settings.apiBaseURL = argv[2];
    settings.serviceKeys.pushTest = {"QueltoPushTest00000001", "0000000000000000000000", "PushSecretNotForTheLog"};
    PushService::sharedInstance().setBroker(PushBroker{"127.0.0.1", std::stoi(argv[3]), std::string(argv[4])});
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    NetWorkCore::sharedInstance().setTokenProvider([] { return std::optional<NetWorkCore::Token>({"Bearer", "secret"}); });
    auto user = std::make_shared<QVUser>();
    user->id = 42;
    GlobalData& global = GlobalData::sharedInstance();
    global.setUser(user);
    global.logined.set(true);
    if (identity != "-") {
        global.setClientID(identity);
    }
    QVDBManager::sharedInstance().initWithCurrentUserDB();
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    chats.registerTokenToGeTui("");

    RunLoop& loop = context.mainRunLoop();
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    bool registered = false;
    std::size_t stored = 0;
    while (std::chrono::steady_clock::now() < end) {
        loop.runOnce(kTurn);
        if (!registered && chats.pusherStatus.get() == 2) {
            registered = true;
            std::cout << "registered\t" << global.clientID().value_or("") << std::endl;
        }
        if (const std::size_t now = storedCount(); now != stored) {
            stored = now;
            std::cout << "stored\t" << stored << std::endl;
        }
        if (expected > 0 && stored >= expected) {
            // What came after the expected count, if anything, is stored too before the list.
            chats.onChatQueue([] {});
            std::cout << "ids\t" << storedIDs() << std::endl;
            chats.stopGeTui();
            return 0;
        }
    }
    return 1;
}
