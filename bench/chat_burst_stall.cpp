// A burst of 3,000 chat messages of 60 KB each, reported by a push client that keeps at most 256
// untaken payloads (as the MQTT client does), while the main loop redraws the Messages tab's rows
// after every turn. Measured: the longest main-loop turn (what the chat queue posted, then each
// row's reads), against the time one such message takes to be stored on its own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchHome.h"
#include "chat/ConversationCell.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/RunLoop.h"
#include "people/QVUser.h"
#include "services/PushClient.h"
#include "services/PushClientDelegate.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 3000;
constexpr int kPeers = 10;
constexpr std::size_t kKeptPayloads = 256;
constexpr std::size_t kTextBytes = 60 * 1024;
constexpr std::int64_t kMe = 1;

std::string longText() {
    std::string text;
    while (text.size() < kTextBytes) {
        text += "今天的活动改到下午三点，在老地方集合。";
    }
    return text;
}

std::string payloadOf(int index, const std::string& text) {
    const std::int64_t peer = 5000000000 + index % kPeers;
    char time[32];
    std::snprintf(time, sizeof time, "2015-03-20T%02d:%02d:%02dZ", 10 + index / 3600, index / 60 % 60, index % 60);
    const nlohmann::json message = {{"msg_id", "BURST-" + std::to_string(index)},
                                    {"send_time", time},
                                    {"sender", {{"id", peer}, {"nickname", "用户" + std::to_string(peer)}}},
                                    {"receiver_id", kMe},
                                    {"type", 0},
                                    {"content_type", 0},
                                    {"text", text}};
    return nlohmann::json{{"type", 0}, {"data", message}}.dump();
}

// Reports the payloads from its own thread, reading no more while kKeptPayloads wait to be taken.
class BurstClient : public PushClient {
public:
    BurstClient(PushClientDelegate& delegate, std::vector<std::string> payloads)
        : delegate_(delegate), reporter_([this, payloads = std::move(payloads)] { report(payloads); }) {}
    ~BurstClient() override {
        {
            std::lock_guard hold(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        reporter_.join();
    }

    void registerDeviceToken(const std::string&) override {}
    std::optional<std::string> takePayload(const std::string& payloadID) override {
        std::lock_guard hold(mutex_);
        const auto found = kept_.find(payloadID);
        if (found == kept_.end()) {
            return std::nullopt;
        }
        std::string bytes = std::move(found->second);
        kept_.erase(found);
        room_.notify_all();
        return bytes;
    }

private:
    void report(const std::vector<std::string>& payloads) {
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            const std::string id = std::to_string(i);
            {
                std::unique_lock hold(mutex_);
                room_.wait(hold, [&] { return stopping_ || kept_.size() < kKeptPayloads; });
                if (stopping_) {
                    return;
                }
                kept_[id] = payloads[i];
            }
            delegate_.pushClientDidReceivePayload(id);
        }
    }

    PushClientDelegate& delegate_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::unordered_map<std::string, std::string> kept_;
    bool stopping_ = false;
    std::thread reporter_;
};

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// What a redraw of the tab reads of every row.
void drawRows(QVChatsManager& chats) {
    for (const auto& conversation : chats.getConversations()) {
        benchmark::DoNotOptimize(ConversationCell::summaryOf(*conversation));
        benchmark::DoNotOptimize(chats.getUnReadMsgCountInConversation(*conversation));
        benchmark::DoNotOptimize(chats.getConversationTitle(*conversation));
        benchmark::DoNotOptimize(chats.getDisturbStateByConversation(*conversation));
    }
}

constexpr int kSamples = 21;

// One message of the same size stored alone, on a quiet chat queue: the median of a few, so a
// checkpoint of the database's log does not count as a store.
double oneStoreMilliseconds(QVChatsManager& chats, const std::string& text, int firstIndex) {
    std::vector<Clock::duration> times;
    for (int i = 0; i < kSamples; ++i) {
        nlohmann::json message = nlohmann::json::parse(payloadOf(firstIndex + i, text))["data"];
        const Clock::time_point start = Clock::now();
        chats.chatQueue().sync([&] { chats.receiveMessage(message); });
        times.push_back(Clock::now() - start);
    }
    std::nth_element(times.begin(), times.begin() + kSamples / 2, times.end());
    return milliseconds(times[kSamples / 2]);
}

void ChatBurstMainLoopStall(benchmark::State& state) {
    BenchHome bench("chat-burst-stall");
    const std::string text = longText();
    std::vector<std::string> payloads;
    payloads.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        payloads.push_back(payloadOf(i, text));
    }
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    RunLoop& loop = bench.context.mainRunLoop();
    double longestStall = 0;
    double oneStore = 0;
    double oneStoreAfter = 0;
    for (auto _ : state) {
        bench.signInAs(kMe);
        // Into the chats the burst then fills.
        oneStore = oneStoreMilliseconds(chats, text, kMessages);
        PushService::sharedInstance().setFactory(
            [&payloads](const PushCredentials&, const std::string&, PushClientDelegate& delegate) {
                return std::make_unique<BurstClient>(delegate, payloads);
            });
        chats.registerTokenToGeTui("");
        Clock::duration longest{};
        while (chats.unReadMsgCount.get() < kMessages + kSamples) {
            const Clock::time_point start = Clock::now();
            loop.pump();
            drawRows(chats);
            longest = std::max(longest, Clock::now() - start);
        }
        chats.stopGeTui();
        longestStall = milliseconds(longest);
        oneStoreAfter = oneStoreMilliseconds(chats, text, kMessages + kSamples);
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        loop.pump();
    }
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["one_store_ms"] = oneStore;
    state.counters["one_store_after_ms"] = oneStoreAfter;
    state.counters["stall_in_stores"] = longestStall / oneStore;
}
BENCHMARK(ChatBurstMainLoopStall)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
