// The push inbox giving back the room a 1 GiB backlog of 60-KB payloads took, once the chat queue
// has taken it all, as the chat queue does it (a turn at a time, taking what comes between),
// while the push client appends a 2-KB payload every 20 ms: the longest an append waited, and how
// long the whole give-back took, until the inbox's files were back under 8 MiB.
//
// Then through a real broker and the app's whole push path: the chat queue stores a 1 GiB backlog
// of 60-KB messages that waited in the inbox, and the moment the inbox has emptied, 200 pushes are
// published: how long until all 200 are stored (the inbox giving back its room meanwhile), and
// until the inbox's files are under 8 MiB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchHome.h"
#include "BenchLoopbackService.h"
#include "BenchPushBroker.h"
#include "chat/QVChatsManager.h"
#include "chat/QVPushInbox.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/RunLoop.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPayloadBytes = 60 * 1024;
constexpr std::uintmax_t kBacklogBytes = std::uintmax_t{1} << 30;
constexpr std::uintmax_t kGivenBackBytes = 2 * QVPushInbox::kSpareBytes;

std::uintmax_t onDisk(const std::filesystem::path& file) {
    std::uintmax_t bytes = 0;
    for (const std::string& name : {file.string(), file.string() + "-wal"}) {
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(name, missing);
        bytes += missing ? 0 : size;
    }
    return bytes;
}

// What the chat queue does with the inbox until its files are back under kGivenBackBytes.
void takeAndGiveBack(QVPushInbox& inbox, const std::filesystem::path& file) {
    for (;;) {
        const std::vector<QVPushInbox::Entry> batch = inbox.nextBatch(1024 * 1024);
        if (!batch.empty()) {
            inbox.remove(batch.back().sequence);
        } else if (!inbox.giveBackSomeRoom() && onDisk(file) < kGivenBackBytes) {
            return;
        }
    }
}

void PushInboxGiveBack(benchmark::State& state) {
    BenchHome bench("push-inbox-give-back");
    std::filesystem::create_directories(bench.home);
    const std::filesystem::path file = bench.home / "1.inbox";
    const std::vector<std::string> part(64, std::string(kPayloadBytes, 'p'));
    Clock::duration longest{};
    double giveBackSeconds = 0;
    std::size_t appends = 0;
    for (auto _ : state) {
        QVPushInbox inbox(file, kPayloadBytes);
        for (std::uintmax_t bytes = 0; bytes < kBacklogBytes; bytes += part.size() * kPayloadBytes) {
            inbox.append(part);
        }
        for (std::vector<QVPushInbox::Entry> batch; !(batch = inbox.nextBatch(1024 * 1024)).empty();) {
            inbox.remove(batch.back().sequence);
        }
        std::atomic<bool> givenBack{false};
        std::thread intake([&] {
            const std::string payload(2 * 1024, 'n');
            while (!givenBack.load()) {
                const Clock::time_point start = Clock::now();
                inbox.append(payload);
                longest = std::max(longest, Clock::now() - start);
                ++appends;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const Clock::time_point start = Clock::now();
        takeAndGiveBack(inbox, file);
        giveBackSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        givenBack.store(true);
        intake.join();
    }
    state.counters["longest_append_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["give_back_s"] = giveBackSeconds / static_cast<double>(state.iterations());
    state.counters["appends"] = static_cast<double>(appends);
    state.counters["files_mib_after"] = static_cast<double>(onDisk(file)) / (1024 * 1024);
}
BENCHMARK(PushInboxGiveBack)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

constexpr std::int64_t kMe = 1;

// A push payload of a chat message from one peer.
std::string chatPayload(const std::string& id, const std::string& text) {
    const nlohmann::json message = {{"msg_id", id},
                                    {"send_time", "2015-03-20T10:00:00Z"},
                                    {"sender", {{"id", 5000000000}, {"nickname", "陈杰"}}},
                                    {"receiver_id", kMe},
                                    {"type", 0},
                                    {"content_type", 0},
                                    {"text", text}};
    return nlohmann::json{{"type", 0}, {"data", message}}.dump();
}

void PushesRightAfterABigBacklog(benchmark::State& state) {
    BenchHome bench("push-after-backlog");
    BenchPushBroker broker(bench.home);
    // The registration is answered, and its drain brings nothing.
    BenchLoopbackService service;
    service.server().Post("/setting/push/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"meta": {"code": 200}})", "application/json");
    });
    service.server().Get("/message/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"meta": {"code": 200}, "data": []})", "application/json");
    });
    service.start();
    AppSettings::sharedInstance().apiBaseURL = service.baseURL();
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    RunLoop& loop = bench.context.mainRunLoop();
    const auto runUntil = [&](const auto& done) {
        while (!done()) {
            loop.runOnce(std::chrono::milliseconds(1));
        }
    };
    const std::string bulk(kPayloadBytes - 512, 'x');
    const std::string text(2 * 1024, 'y');
    double storedAfter = 0;
    double givenBackAfter = 0;
    for (auto _ : state) {
        const std::string identifier = broker.signInWithKeptSession(bench, kMe);
        const std::shared_ptr<QVPushInbox> inbox = QVDBManager::sharedInstance().pushInbox();
        const std::filesystem::path file =
            std::filesystem::path(*QVDBManager::getUserDBPath(*GlobalData::sharedInstance().user())).replace_extension(".inbox");
        std::promise<void> release;
        chats.chatQueue().async([held = release.get_future().share()] { held.wait(); });
        std::vector<std::string> part;
        for (std::uintmax_t bytes = 0; bytes < kBacklogBytes; bytes += kPayloadBytes) {
            part.push_back(chatPayload("BACKLOG-" + std::to_string(bytes / kPayloadBytes), bulk));
            if (part.size() == 64) {
                inbox->append(part);
                part.clear();
            }
        }
        inbox->append(part);
        chats.registerTokenToGeTui("");
        release.set_value();
        runUntil([&] { return inbox->count() == 0; });

        const std::int64_t unreadBefore = chats.unReadMsgCount.get();
        const Clock::time_point emptied = Clock::now();
        for (int i = 0; i < 200; ++i) {
            broker.publisher.publish(identifier, chatPayload("AFTER-" + std::to_string(i), text));
        }
        runUntil([&] { return chats.unReadMsgCount.get() - unreadBefore >= 200; });
        storedAfter += std::chrono::duration<double>(Clock::now() - emptied).count();
        runUntil([&] { return onDisk(file) < kGivenBackBytes; });
        givenBackAfter += std::chrono::duration<double>(Clock::now() - emptied).count();
        chats.stopGeTui();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        loop.pump();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pushes_stored_after_s"] = storedAfter / iterations;
    state.counters["room_given_back_after_s"] = givenBackAfter / iterations;
}
BENCHMARK(PushesRightAfterABigBacklog)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
