#pragma once
// Shared by the tests of pushes through a real broker (mosquitto on loopback, as the sample
// service runs it): a world signed in with its database and its API on a fake server whose queue
// keeps nothing for a drain, the app's push connection going through a relay the test can cut,
// a publisher, and what the chat with the peer stored.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PushTesting.h"
#include "chat/QVConversation.h"
#include "certificate/LocalCertificate.h"
#include "chat/QVPushInbox.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "services/CrashReporter.h"
#include "support/ConnectionRelay.h"
#include "support/TempDir.h"

namespace quelto::testing {

// Real time a step may take on a busy machine under the sanitizers; the steps wait on what they
// show, never for this long when they work.
constexpr std::chrono::seconds kPatience{120};

// Shuts a queue until it is opened, and opens it on every way out of a test, so a failed step
// never leaves the queue shut.
struct Gate {
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { open(); }
    void open() {
        if (!isOpen) {
            isOpen = true;
            promise.set_value();
        }
    }

    std::promise<void> promise;
    const std::shared_future<void> opened = promise.get_future().share();
    bool isOpen = false;
};

// A chat message from the peer, the i-th of a burst, with `text` when given.
inline std::string burstPayload(const std::string& id, int i, const std::string& text = {}) {
    nlohmann::json message = receivedJson(id, wireTime(10 + i / 3600, i / 60 % 60, i % 60));
    if (!text.empty()) {
        message["text"] = text;
    }
    return messagePayload(message).dump();
}

class PushBrokerTest : public WorldTest {
protected:
    ~PushBrokerTest() override { chats.stopGeTui(); }

    TempDir folder;
    LocalCertificate certificate{folder.path()};
    PushCredentials credentials{"QueltoPushTest00000001", "0000000000000000000000", "PushSecretNotForTheLog"};
    LocalPushBroker broker{certificate, {credentials.appID, credentials.appSecret}};
    // The app's connection goes through it, so a test can cut it.
    ConnectionRelay relay{broker.host(), broker.port()};
    FakeServer server;

private:
    // Before the chat manager exists: the service keeps nothing for a drain.
    bool ready_ = [this] {
        signInWithDatabase(kMe);
        useApiServer(server);
        server.route("POST", "/setting/push/", FakeResponse::json(R"({"meta": {"code": 200}})"));
        server.route("GET", "/message/", FakeResponse::json(R"({"meta": {"code": 200}, "data": []})"));
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        AppSettings::sharedInstance().serviceKeys.pushTest = credentials;
        PushService::sharedInstance().setBroker(PushBroker{broker.host(), relay.port(), broker.caFile()});
        return true;
    }();

protected:
    // A registered client, whose first drain has ended; its identifier.
    std::string registeredClient() {
        chats.registerTokenToGeTui("");
        EXPECT_TRUE(world.runUntil(
            [&] { return chats.pusherStatus.get() == 2 && world.logContains("offline messages read"); }, kPatience));
        return GlobalData::sharedInstance().clientID().value_or("");
    }

    // Turns the main loop until `done` holds, for as long as `progress` keeps changing: a busy
    // machine stores a burst slowly, and only kPatience with nothing new says it stalled.
    template <class Done, class Progress>
    bool runWhileProgressing(Done done, Progress progress) {
        for (;;) {
            const auto before = progress();
            if (!world.runUntil([&] { return done() || progress() != before; }, kPatience)) {
                return false;
            }
            if (done()) {
                return true;
            }
        }
    }
    // What grows as messages are stored: each counts unread.
    std::int64_t storedSoFar() const { return chats.unReadMsgCount.get(); }

    // The newest message the chat with the peer stored; "" for none.
    std::string newestStored() {
        const std::vector<std::string> window = storedWithPeer(chats);
        return window.empty() ? std::string() : window.back();
    }

    // How many messages the chat with the peer stored, counted in its table.
    std::size_t storedCount() {
        const auto conversation = chats.getConversation(*chatWith(QVConversation::kSingleChat, kPeer, kMe));
        const auto table = conversation ? QVDBManager::getMessageDBName(*conversation) : std::nullopt;
        const auto store = QVDBManager::sharedInstance().dbStore();
        return table && store ? static_cast<std::size_t>(store->getAllItemsCountFromTable(*table).value_or(0)) : 0;
    }

    static std::size_t inboxCount() { return QVDBManager::sharedInstance().pushInbox()->count(); }

    // The inbox's file and its log, on disk.
    static std::uintmax_t inboxBytesOnDisk() {
        const std::filesystem::path file =
            std::filesystem::path(*QVDBManager::getUserDBPath(*GlobalData::sharedInstance().user())).replace_extension(".inbox");
        std::uintmax_t bytes = 0;
        for (const std::string& name : {file.string(), file.string() + "-wal"}) {
            std::error_code missing;
            const std::uintmax_t size = std::filesystem::file_size(name, missing);
            bytes += missing ? 0 : size;
        }
        return bytes;
    }
    // What an emptied inbox may keep on disk: its room is given back.
    static constexpr std::uintmax_t kEmptiedInboxBytes = 2 * QVPushInbox::kSpareBytes;
    // Once the inbox is empty: whether it gives back its room (a chat-queue turn at a time).
    bool givesBackItsRoom() {
        return world.runUntil([&] { return inboxBytesOnDisk() < kEmptiedInboxBytes; }, kPatience);
    }

    // The ids the chat with the peer stored, in its table's order (the order the chat reads it
    // in), read from the file without reading the messages' texts (a burst's are many megabytes).
    std::vector<std::string> storedIDs() {
        const auto conversation = chats.getConversation(*chatWith(QVConversation::kSingleChat, kPeer, kMe));
        const auto table = conversation ? QVDBManager::getMessageDBName(*conversation) : std::nullopt;
        const auto file = QVDBManager::getUserDBPath(*GlobalData::sharedInstance().user());
        std::vector<std::string> ids;
        sqlite3* db = nullptr;
        if (table && file && sqlite3_open_v2(file->c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* select = nullptr;
            sqlite3_prepare_v2(db, ("SELECT id FROM \"" + *table + "\" ORDER BY rowid").c_str(), -1, &select, nullptr);
            while (select && sqlite3_step(select) == SQLITE_ROW) {
                ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
            }
            sqlite3_finalize(select);
        }
        sqlite3_close(db);
        return ids;
    }

    static std::size_t logLines(std::string_view fragment) {
        const auto lines = CrashReporter::sharedInstance().recentLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
    }

    QVChatsManager& chats = QVChatsManager::sharedInstance();
};

}  // namespace quelto::testing
