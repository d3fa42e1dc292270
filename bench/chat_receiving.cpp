// Receiving 10,000 chat messages from 100 peers into their conversations, on the chat queue as
// the push client hands them over, against inserting the same message rows into per-chat tables
// with statements prepared once on a raw SQLite handle. Both commit each message on its own, as
// messages that arrive one by one must be.
//
// The same messages through the app's whole push path: a client reporting them from its own
// thread, each committed to the user's push inbox before the next, and the chat queue taking the
// inbox in batches: messages stored a second against the raw inserts of the same run.
//
// Beside it, through a real broker: how fast the MQTT client takes into the inbox a backlog of
// 2-KB messages the broker kept for it, the chat queue held meanwhile (the intake), and how fast
// the chat queue then stores what the inbox holds (the store). The intake must outrun the store
// several times over, or a flood is dropped at the broker. Then the store again, of as large a
// backlog waiting in the inbox, while the client takes a kept session's backlog and a flood
// published meanwhile beside it: the store must keep its rate (the two take turns only for
// their writes), and the intake goes on at its own.
//
// The first message received after a start whose database knows 20,000 message ids.
//
// Then one chat flooded with 100,000 pushed messages, each taken and stored in a chat-queue turn
// of its own: what storing a message costs around the 1,000th and around the 100,000th (the
// median and the mean of 500 each), and what the process grew by.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <atomic>
#include <future>
#include <numeric>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchHome.h"
#include "push-broker/PushPublisher.h"
#include "services/MQTTPushClient.h"
#include "BenchMemory.h"
#include "BenchPushClient.h"
#include "BenchPushBroker.h"
#include "chat/QVChatsManager.h"
#include "chat/QVKnownMessageIDs.h"
#include "chat/QVPushInbox.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/RunLoop.h"
#include "people/QVUser.h"
#include "services/Reachability.h"

namespace {

using namespace quelto;

constexpr int kMessages = 10000;
constexpr int kPeers = 100;
constexpr std::int64_t kMe = 1;

std::string wireTimeOf(int index) {
    // One message a minute from the start of 2015-03-20.
    char text[32];
    std::snprintf(text, sizeof text, "2015-03-%02dT%02d:%02d:00Z", 20 + index / 1440, index / 60 % 24, index % 60);
    return text;
}

std::vector<nlohmann::json> arrivingMessages() {
    std::vector<nlohmann::json> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        const std::int64_t peer = 5000000000 + i % kPeers;
        messages.push_back({{"msg_id", "MSG-" + std::to_string(i)},
                            {"send_time", wireTimeOf(i)},
                            {"sender", {{"id", peer}, {"nickname", "用户" + std::to_string(peer)}, {"icon_url", "https://img/a.jpg"}}},
                            {"receiver_id", kMe},
                            {"type", 0},
                            {"content_type", 0},
                            {"text", "你好，这是第 " + std::to_string(i) + " 条消息"}});
    }
    return messages;
}

void ChatReceiving(benchmark::State& state) {
    BenchHome bench("chat-receiving");
    const std::vector<nlohmann::json> messages = arrivingMessages();
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        bench.signInAs(kMe);
        state.ResumeTiming();
        chats.chatQueue().sync([&] {
            for (const nlohmann::json& message : messages) {
                chats.receiveMessage(message);
            }
        });
        // What the receiving left for the chat queue to do after it, the conversations' rows.
        chats.chatQueue().sync([] {});
        state.PauseTiming();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        bench.context.mainRunLoop().pump();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(ChatReceiving)->Unit(benchmark::kMillisecond)->UseRealTime();

// Inserts the messages' rows into a fresh file at `path`, a table a peer, each committed on its
// own; the seconds it took.
double rawInsertSeconds(const std::filesystem::path& path, const std::vector<nlohmann::json>& messages) {
    std::filesystem::remove(path);
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    std::vector<sqlite3_stmt*> puts(kPeers, nullptr);
    for (int peer = 0; peer < kPeers; ++peer) {
        const std::string table = "message_table_" + std::to_string(peer);
        sqlite3_exec(db,
                     ("CREATE TABLE IF NOT EXISTS " + table +
                      " ( id TEXT NOT NULL, json TEXT NOT NULL, createdTime TEXT NOT NULL, PRIMARY KEY(id))")
                         .c_str(),
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, ("REPLACE INTO " + table + " (id, json, createdTime) values (?, ?, ?)").c_str(), -1,
                           &puts[peer], nullptr);
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        sqlite3_stmt* put = puts[i % kPeers];
        const std::string& id = messages[i]["msg_id"].get_ref<const std::string&>();
        const std::string json = nlohmann::json::array({messages[i].dump()}).dump();
        sqlite3_bind_text(put, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(put, 2, json.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(put, 3, 1426838709.0);
        sqlite3_step(put);
        sqlite3_reset(put);
    }
    for (sqlite3_stmt* put : puts) {
        sqlite3_finalize(put);
    }
    sqlite3_close(db);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RawMessageInserts(benchmark::State& state) {
    BenchHome bench("chat-raw-inserts");
    const std::vector<nlohmann::json> messages = arrivingMessages();
    for (auto _ : state) {
        state.SetIterationTime(rawInsertSeconds(bench.home / "raw.db", messages));
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(RawMessageInserts)->Unit(benchmark::kMillisecond)->UseManualTime();

// The push payload carrying `message`.
std::string payloadOf(const nlohmann::json& message) { return nlohmann::json{{"type", 0}, {"data", message}}.dump(); }

void ChatReceivingThroughTheInbox(benchmark::State& state) {
    BenchHome bench("chat-receiving-inbox");
    const std::vector<nlohmann::json> messages = arrivingMessages();
    std::vector<std::string> payloads;
    for (const nlohmann::json& message : messages) {
        payloads.push_back(payloadOf(message));
    }
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    RunLoop& loop = bench.context.mainRunLoop();
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    // Never registered, so no drain holds the inbox: the client only reports what comes.
    BenchPushClient* client = nullptr;
    PushService::sharedInstance().setFactory(
        [&](const PushCredentials&, const std::string&, PushClientDelegate& delegate, const std::optional<std::string>&) {
            auto made = std::make_unique<BenchPushClient>(delegate, payloads, false);
            client = made.get();
            return made;
        });
    double inboxSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rawSeconds += rawInsertSeconds(bench.home / "raw.db", messages);
        GlobalData::sharedInstance().logined.set(true);
        bench.signInAs(kMe);
        const std::shared_ptr<QVPushInbox> inbox = QVDBManager::sharedInstance().pushInbox();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        chats.registerTokenToGeTui("");
        // Stored once the client has reported them all and the inbox has let the last go.
        while (!client->done() || inbox->count() > 0) {
            loop.runOnce(std::chrono::milliseconds(1));
        }
        inboxSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        chats.stopGeTui();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        loop.pump();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["inbox_per_s"] = kMessages * iterations / inboxSeconds;
    state.counters["raw_per_s"] = kMessages * iterations / rawSeconds;
    state.counters["inbox_in_raw"] = inboxSeconds / rawSeconds;
}
BENCHMARK(ChatReceivingThroughTheInbox)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kBacklog = 10000;

// A backlog of 2-KB messages from the peers, their ids made with `prefix`.
std::vector<std::string> backlogPayloads(const std::string& prefix = "MSG-") {
    std::vector<std::string> payloads;
    const std::string text(2 * 1024, 'x');
    for (nlohmann::json message : arrivingMessages()) {
        message["text"] = text;
        message["msg_id"] = prefix + message["msg_id"].get<std::string>();
        payloads.push_back(payloadOf(message));
        if (payloads.size() == kBacklog) {
            break;
        }
    }
    return payloads;
}

// The inbox holding `payloads`, committed as the client commits a read's.
void fillInbox(QVPushInbox& inbox, const std::vector<std::string>& payloads) {
    constexpr std::size_t kARead = 128;
    for (std::size_t first = 0; first < payloads.size(); first += kARead) {
        const auto begin = payloads.begin() + static_cast<std::ptrdiff_t>(first);
        inbox.append(std::vector<std::string>(begin, begin + static_cast<std::ptrdiff_t>(std::min(kARead, payloads.size() - first))));
    }
}

// Publishes `payloads` to the client, again and again from the start, until stopped: as fast as
// the broker takes them, a window at a time.
class Flood {
public:
    Flood(PushPublisher& publisher, const std::string& clientID, const std::vector<std::string>& payloads)
        : thread_([this, &publisher, clientID, &payloads] {
              constexpr std::size_t kWindow = 256;
              for (std::size_t i = 0; !stopping_.load(); ++i) {
                  publisher.publish(clientID, payloads[i % payloads.size()]);
                  if (i % kWindow == kWindow - 1) {
                      publisher.waitUntilDelivered(std::chrono::seconds(10));
                  }
              }
          }) {}
    ~Flood() {
        stopping_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void PushIntakeAgainstStore(benchmark::State& state) {
    BenchHome bench("push-intake");
    BenchPushBroker broker(bench.home);
    PushPublisher& publisher = broker.publisher;
    const std::vector<std::string> payloads = backlogPayloads();
    const std::vector<std::string> waiting = backlogPayloads("WAITING-");
    const std::vector<std::string> flood = backlogPayloads("FLOOD-");
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    RunLoop& loop = bench.context.mainRunLoop();
    double intakeSeconds = 0;
    double storeSeconds = 0;
    double besideSeconds = 0;
    double takenBeside = 0;
    for (auto _ : state) {
        const std::string identifier = broker.signInWithKeptSession(bench, kMe);
        for (const std::string& payload : payloads) {
            publisher.publish(identifier, payload);
        }
        publisher.waitUntilDelivered(std::chrono::minutes(2));
        const std::shared_ptr<QVPushInbox> inbox = QVDBManager::sharedInstance().pushInbox();
        std::promise<void> release;
        chats.chatQueue().async([held = release.get_future().share()] { held.wait(); });

        const auto intakeStart = std::chrono::steady_clock::now();
        chats.registerTokenToGeTui("");
        while (inbox->count() < payloads.size()) {
            loop.runOnce(std::chrono::milliseconds(1));
        }
        const auto storeStart = std::chrono::steady_clock::now();
        release.set_value();
        while (inbox->count() > 0) {
            loop.runOnce(std::chrono::milliseconds(1));
        }
        const auto end = std::chrono::steady_clock::now();
        intakeSeconds += std::chrono::duration<double>(storeStart - intakeStart).count();
        storeSeconds += std::chrono::duration<double>(end - storeStart).count();

        // The store beside the intake: the inbox holds as large a backlog, the broker keeps
        // another for the session and a flood comes on top; the chat queue and the client start
        // together, and the store is timed until the backlog that waited is stored (the inbox
        // hands out in order).
        chats.stopGeTui();
        std::promise<void> besideRelease;
        chats.chatQueue().async([held = besideRelease.get_future().share()] { held.wait(); });
        fillInbox(*inbox, waiting);
        for (const std::string& payload : flood) {
            publisher.publish(identifier, payload);
        }
        publisher.waitUntilDelivered(std::chrono::minutes(2));
        const std::int64_t unreadBefore = chats.unReadMsgCount.get();
        {
            const Flood flooding(publisher, identifier, flood);
            const auto besideStart = std::chrono::steady_clock::now();
            chats.registerTokenToGeTui("");
            besideRelease.set_value();
            while (chats.unReadMsgCount.get() - unreadBefore < static_cast<std::int64_t>(waiting.size())) {
                loop.runOnce(std::chrono::milliseconds(1));
            }
            besideSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - besideStart).count();
            // What waits now came in while the backlog was stored.
            takenBeside += static_cast<double>(inbox->count());
        }
        chats.stopGeTui();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        loop.pump();
    }
    const double stored = static_cast<double>(payloads.size() * state.iterations());
    state.counters["intake_per_s"] = stored / intakeSeconds;
    state.counters["store_per_s"] = stored / storeSeconds;
    state.counters["intake_in_store"] = storeSeconds / intakeSeconds;
    state.counters["store_beside_intake_per_s"] = stored / besideSeconds;
    state.counters["intake_beside_store_per_s"] = takenBeside / besideSeconds;
    state.counters["store_beside_in_alone"] = storeSeconds / besideSeconds;
}
BENCHMARK(PushIntakeAgainstStore)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// The first message received after a start over a database that knows QVKnownMessageIDs::kMaxKept
// message ids: it is looked up among them.
void FirstMessageAfterAStartWithKnownIDs(benchmark::State& state) {
    BenchHome bench("chat-known-ids");
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    RunLoop& loop = bench.context.mainRunLoop();
    GlobalData::sharedInstance().logined.set(true);
    bench.signInAs(kMe);
    {
        QVKnownMessageIDs known;
        for (std::size_t i = 0; i < QVKnownMessageIDs::kMaxKept; ++i) {
            known.firstTime("u1-5000000000", "KNOWN-" + std::to_string(i));
        }
    }
    nlohmann::json message = arrivingMessages().front();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        loop.pump();
        QVDBManager::sharedInstance().initWithCurrentUserDB();
        chats.onChatQueue([] {});
        message["msg_id"] = "FIRST-" + std::to_string(run++);
        const std::string payload = payloadOf(message);
        state.ResumeTiming();
        chats.chatQueue().sync([&] { chats.receiveTask(payload); });
    }
}
BENCHMARK(FirstMessageAfterAStartWithKnownIDs)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kLongChat = 100000;
constexpr int kSampled = 500;

// One message a second from 2015-03-20T10:00:00Z.
std::string floodTimeOf(int index) {
    const std::time_t at = 1426845600 + index;
    std::tm parts{};
    gmtime_r(&at, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The push payload of the long chat's message `index`, from one peer.
std::string floodPayload(int index) {
    return payloadOf(nlohmann::json{{"msg_id", "FLOOD-" + std::to_string(index)},
                                    {"send_time", floodTimeOf(index)},
                                    {"sender", {{"id", 5000000000}, {"nickname", "陈杰"}}},
                                    {"receiver_id", kMe},
                                    {"type", 0},
                                    {"content_type", 0},
                                    {"text", "今天下午三点老地方集合，第 " + std::to_string(index) + " 条"}});
}

// The store times of the messages [first, first + kSampled), in microseconds: their median, and
// their mean, which a cost paid every so many messages (a checkpoint, a trim) raises.
struct StoreTimes {
    double median = 0;
    double mean = 0;
};

StoreTimes storeTimes(std::vector<std::chrono::steady_clock::duration> times, int first) {
    const auto begin = times.begin() + first;
    const auto end = begin + kSampled;
    const double total = std::chrono::duration<double, std::micro>(std::accumulate(begin, end, std::chrono::steady_clock::duration{})).count();
    std::nth_element(begin, begin + kSampled / 2, end);
    return {std::chrono::duration<double, std::micro>(begin[kSampled / 2]).count(), total / kSampled};
}

void ChatStoreAtLength(benchmark::State& state) {
    BenchHome bench("chat-store-at-length");
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    std::vector<std::chrono::steady_clock::duration> times(kLongChat);
    double grewMiB = 0;
    std::size_t window = 0;
    for (auto _ : state) {
        bench.signInAs(kMe);
        const double residentBefore = residentMiB();
        for (int i = 0; i < kLongChat; ++i) {
            const std::string payload = floodPayload(i);
            const auto start = std::chrono::steady_clock::now();
            chats.chatQueue().sync([&] { chats.receiveTask(payload); });
            times[i] = std::chrono::steady_clock::now() - start;
            // What the store told the screens, as the app's main loop takes it.
            bench.context.mainRunLoop().pump();
        }
        grewMiB = residentMiB() - residentBefore;
        window = chats.getMessages(*chats.getConversations().at(0)).size();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        bench.context.mainRunLoop().pump();
    }
    const StoreTimes early = storeTimes(times, 1000 - kSampled);
    const StoreTimes late = storeTimes(times, kLongChat - kSampled);
    state.counters["store_1000th_us"] = early.median;
    state.counters["store_100000th_us"] = late.median;
    state.counters["late_in_early"] = late.median / early.median;
    state.counters["store_1000th_mean_us"] = early.mean;
    state.counters["store_100000th_mean_us"] = late.mean;
    state.counters["late_in_early_mean"] = late.mean / early.mean;
    state.counters["window_entries"] = static_cast<double>(window);
    state.counters["resident_growth_mib"] = grewMiB;
}
BENCHMARK(ChatStoreAtLength)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
