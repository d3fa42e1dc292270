// A burst of 3,000 chat messages of 60 KB each from ten people, reported by a push client that
// reads everything as it comes (as the MQTT client does: each payload kept in the user's inbox
// before the next), while the main loop redraws the Messages tab's rows after every turn and the
// chat with one of the ten is open on the screen, where the user now and then sends a text,
// sends a message of theirs again, deletes it, opens a chat with someone new and leaves the chat
// with another of the ten (a draft typed). The client registers
// first, so the burst begins behind the drain that follows the registration; the service answers
// each read of its queue a moment late, so live messages wait in the inbox meanwhile and go at
// the drain's end. After the burst, a send, a resend and a leaving once more, each while a
// chat-queue turn of a second is under way.
//
// Second, leaving a chat of 100,000 messages (LeavingALongChat, below).
//
// Measured: the longest main-loop turn (what the chat queue posted, the open chat's rows and
// table, the user's send, resend, deletion, opening and leaving, then each listed row's reads)
// against the time one such message takes to be stored on its own, and the longest of each of
// the user's actions alone; the same actions behind the held turns; the burst's rate against that
// of the stores alone; the reads of the service's queue; and how much the process grew.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchHome.h"
#include "BenchLoopbackService.h"
#include "BenchMemory.h"
#include "BenchPushClient.h"
#include "chat/ConversationCell.h"
#include "chat/ConversationViewController.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "chat/QVMessage.h"
#include "foundation/ObserverToken.h"
#include "foundation/RunLoop.h"
#include "people/QVUser.h"
#include "services/PushClient.h"
#include "services/Reachability.h"
#include "ui/GrowingTextView.h"
#include "ui/UITableView.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 3000;
constexpr int kPeers = 10;
constexpr std::size_t kTextBytes = 60 * 1024;
constexpr std::int64_t kMe = 1;
constexpr std::int64_t kFirstPeer = 5000000000;
// How late the service answers a read of its queue.
constexpr auto kDrainAnswerDelay = std::chrono::milliseconds(150);
// How often the user acts in the open chat, and how many new chats they open.
constexpr auto kBetweenActions = std::chrono::milliseconds(100);
constexpr int kOpenings = 10;
constexpr std::int64_t kFirstNewPeer = 6000000000;
// How many times the user leaves the chat with the second of the ten, and how long the chat
// queue's turns last that a last send, resend and leaving each go behind.
constexpr int kLeavings = 10;
constexpr auto kHeldTurn = std::chrono::seconds(1);

std::string longText() {
    std::string text;
    while (text.size() < kTextBytes) {
        text += "今天的活动改到下午三点，在老地方集合。";
    }
    return text;
}

std::string payloadOf(int index, const std::string& text) {
    const std::int64_t peer = kFirstPeer + index % kPeers;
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

// The service's side: registrations taken, every read of the queue answered late with nothing.
class QueueService {
public:
    QueueService() {
        httplib::Server& server = loopback_.server();
        server.Post("/setting/push/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"meta": {"code": 200}, "data": "ok"})", "application/json");
        });
        server.Get("/message/", [this](const httplib::Request&, httplib::Response& response) {
            ++reads;
            std::this_thread::sleep_for(kDrainAnswerDelay);
            response.set_content(R"({"meta": {"code": 200}, "data": []})", "application/json");
        });
        loopback_.start();
    }

    std::string baseURL() const { return loopback_.baseURL(); }

    std::atomic<int> reads{0};

private:
    BenchLoopbackService loopback_;  // last, so it stops before what its routes use goes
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

// The longest of a kind of action, and how many there were.
struct ActionTimes {
    Clock::duration longest{};
    int count = 0;

    template <class Action>
    void time(Action&& action) {
        const Clock::time_point start = Clock::now();
        action();
        longest = std::max(longest, Clock::now() - start);
        ++count;
    }
};

// The user's own message newest among the open chat's rows, once its row is there.
std::shared_ptr<QVMessage> newestOwnRow(const ConversationViewController& open) {
    for (std::size_t row = open.rows().count(); row-- > 0;) {
        const std::shared_ptr<QVMessage>& shown = open.rows().at(row).shown;
        if (shown->incoming == false) {
            return shown;
        }
    }
    return nullptr;
}

// The chat with `peer`, listed and open on a phone-sized screen.
std::shared_ptr<ConversationViewController> openChat(RunLoop& loop, std::int64_t peer) {
    auto screen = std::make_shared<ConversationViewController>();
    screen->setConversation(ConversationViewController::chatWithUser(peer));
    screen->view()->setFrame(CGRectMake(0, 0, 320, 568));
    loop.runUntil([&] { return screen->tableView() != nullptr; });
    return screen;
}

// The chat with the second of the ten, open with a draft typed, as the user is about to leave it.
std::shared_ptr<ConversationViewController> chatToLeave(RunLoop& loop) {
    auto screen = openChat(loop, kFirstPeer + 1);
    screen->inputView()->inputBarView()->inputTextView()->setText("晚点再说");
    return screen;
}

// The user's send, resend and leaving, each timed alone.
struct UserActions {
    ActionTimes sends;
    ActionTimes resends;
    ActionTimes leavings;

    void send(ConversationViewController& open) {
        sends.time([&] { open.sendText("收到，马上到"); });
    }
    void resend(ConversationViewController& open, const std::shared_ptr<QVMessage>& own) {
        resends.time([&] { open.resendMessageWhenFailed(own); });
    }
    void leave(ConversationViewController& leaving) {
        leavings.time([&] { leaving.cancelAction(); });
    }
};

// Runs `action` while the chat queue is in a turn of kHeldTurn, then waits for the queue.
template <class Action>
void behindAHeldTurn(QVChatsManager& chats, Action&& action) {
    std::promise<void> entered;
    chats.chatQueue().async([&entered] {
        entered.set_value();
        std::this_thread::sleep_for(kHeldTurn);
    });
    entered.get_future().wait();
    action();
    chats.onChatQueue([] {});
}

// A send, a resend and a leaving, each while the chat queue is in a turn of kHeldTurn.
UserActions actionsBehindHeldTurns(QVChatsManager& chats, RunLoop& loop, ConversationViewController& open) {
    // A message of the user's to send again.
    open.sendText("到了吗？");
    loop.runUntil([&] { return newestOwnRow(open) != nullptr; });
    const std::shared_ptr<QVMessage> own = newestOwnRow(open);
    const std::shared_ptr<ConversationViewController> leaving = chatToLeave(loop);
    UserActions held;
    behindAHeldTurn(chats, [&] { held.send(open); });
    behindAHeldTurn(chats, [&] { held.resend(open, own); });
    behindAHeldTurn(chats, [&] { held.leave(*leaving); });
    loop.pump();
    return held;
}

void ChatBurstMainLoopStall(benchmark::State& state) {
    BenchHome bench("chat-burst-stall");
    QueueService service;
    AppSettings::sharedInstance().apiBaseURL = service.baseURL();
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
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
    double burstSeconds = 0;
    double grewMiB = 0;
    std::size_t openRows = 0;
    double longestSend = 0;
    double longestResend = 0;
    double longestDelete = 0;
    double longestOpening = 0;
    double longestLeaving = 0;
    double sent = 0;
    double resent = 0;
    double deleted = 0;
    double left = 0;
    UserActions held;
    for (auto _ : state) {
        // Signed in first: the database opens for that sign-in.
        GlobalData::sharedInstance().logined.set(true);
        bench.signInAs(kMe);
        // Into the chats the burst then fills.
        oneStore = oneStoreMilliseconds(chats, text, kMessages);
        const std::shared_ptr<ConversationViewController> open = openChat(loop, kFirstPeer);
        PushService::sharedInstance().setFactory(
            [&payloads](const PushCredentials&, const std::string&, PushClientDelegate& delegate,
                        const std::optional<std::string>&) { return std::make_unique<BenchPushClient>(delegate, payloads); });
        // What the user sends stays on the device.
        chats.setMessageTaskInserter([](const auto&, const auto&) {});
        // Every message stored raises the unread total once; what the open chat shows lowers it.
        chats.onChatQueue([] {});
        loop.pump();
        std::int64_t received = 0;
        std::int64_t lastTotal = chats.unReadMsgCount.get();
        ObserverToken counting = chats.unReadMsgCount.observe([&](std::int64_t total) {
            received += std::max<std::int64_t>(total - lastTotal, 0);
            lastTotal = total;
        });
        const std::int64_t expected = received + kMessages;
        UserActions user;
        ActionTimes deletions;
        ActionTimes openings;
        const double residentBefore = residentMiB();
        const Clock::time_point burstStart = Clock::now();
        chats.registerTokenToGeTui("");
        Clock::duration longest{};
        Clock::time_point nextAction = burstStart + kBetweenActions;
        while (received < expected) {
            const Clock::time_point start = Clock::now();
            loop.pump();
            if (start >= nextAction) {
                nextAction += kBetweenActions;
                user.send(*open);
                if (const std::shared_ptr<QVMessage> own = newestOwnRow(*open)) {
                    user.resend(*open, own);
                    deletions.time([&] { open->deleteMessage(own); });
                }
                if (openings.count < kOpenings) {
                    openings.time([&] {
                        benchmark::DoNotOptimize(ConversationViewController::chatWithUser(kFirstNewPeer + openings.count));
                    });
                }
                if (user.leavings.count < kLeavings) {
                    user.leave(*chatToLeave(loop));
                }
            }
            drawRows(chats);
            longest = std::max(longest, Clock::now() - start);
        }
        burstSeconds = std::chrono::duration<double>(Clock::now() - burstStart).count();
        // The open chat's last rows.
        const std::size_t window = chats.getMessages(*open->conversation()).size();
        loop.runUntil([&] { return open->rows().count() >= window; });
        openRows = open->rows().count();
        grewMiB = residentMiB() - residentBefore;
        chats.stopGeTui();
        held = actionsBehindHeldTurns(chats, loop, *open);
        longestStall = milliseconds(longest);
        longestSend = milliseconds(user.sends.longest);
        longestResend = milliseconds(user.resends.longest);
        longestDelete = milliseconds(deletions.longest);
        longestOpening = milliseconds(openings.longest);
        longestLeaving = milliseconds(user.leavings.longest);
        sent = user.sends.count;
        resent = user.resends.count;
        deleted = deletions.count;
        left = user.leavings.count;
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        loop.pump();
    }
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["longest_send_ms"] = longestSend;
    state.counters["longest_resend_ms"] = longestResend;
    state.counters["longest_delete_ms"] = longestDelete;
    state.counters["longest_opening_ms"] = longestOpening;
    state.counters["longest_leaving_ms"] = longestLeaving;
    state.counters["sends"] = sent;
    state.counters["resends"] = resent;
    state.counters["deletions"] = deleted;
    state.counters["leavings"] = left;
    state.counters["held_turn_ms"] = milliseconds(kHeldTurn);
    state.counters["held_send_ms"] = milliseconds(held.sends.longest);
    state.counters["held_resend_ms"] = milliseconds(held.resends.longest);
    state.counters["held_leaving_ms"] = milliseconds(held.leavings.longest);
    state.counters["one_store_ms"] = oneStore;
    state.counters["stall_in_stores"] = longestStall / oneStore;
    state.counters["burst_s"] = burstSeconds;
    state.counters["burst_in_stores"] = burstSeconds * 1000 / (oneStore * kMessages);
    state.counters["queue_reads"] = service.reads.load();
    state.counters["open_chat_rows"] = static_cast<double>(openRows);
    state.counters["resident_growth_mib"] = grewMiB;
}
BENCHMARK(ChatBurstMainLoopStall)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Leaving a long chat: 100,000 messages read before, a few new ones unread, the chat open on the
// screen. Measured: the leaving's clean-up on the chat queue (an empty chat removed, the chat
// read, the window let go), from the back button until the window is let go, which the pushes
// and sends that come meanwhile wait behind.
constexpr int kLongChatMessages = 100000;
constexpr int kLongChatNew = 5;
constexpr int kLongChatLeavings = 5;

std::shared_ptr<QVMessage> readMessageOf(int index) {
    auto message = std::make_shared<QVMessage>();
    char time[32];
    std::snprintf(time, sizeof time, "2015-03-%02dT%02d:%02d:%02dZ", 1 + index / 86400, index / 3600 % 24,
                  index / 60 % 60, index % 60);
    message->msg_id = "LONG-" + std::to_string(index);
    message->send_time = time;
    message->sender = std::make_shared<QVUser>();
    message->sender->id = kFirstPeer;
    message->receiver_id = kMe;
    message->type = 0;
    message->content_type = 0;
    message->text = "今天的活动改到下午三点，在老地方集合。";
    message->incoming = true;
    message->unRead = false;
    return message;
}

// The chat with the first peer, its messages stored read, as the next start lists it.
void storeLongChat(QVChatsManager& chats) {
    QVDBManager& database = QVDBManager::sharedInstance();
    const std::shared_ptr<QVConversation> conversation = ConversationViewController::chatWithUser(kFirstPeer);
    chats.onChatQueue([] {});
    database.inOneTransaction([&] {
        for (int i = 0; i < kLongChatMessages; ++i) {
            database.insertMessage(*readMessageOf(i), *conversation);
        }
    });
    database.releaseCurrentUserDB();
    chats.clean();
    database.initWithCurrentUserDB();
}

// The chat open with new messages come in, left with the back button: how long until the
// clean-up has let its window go.
Clock::duration leaveLongChat(QVChatsManager& chats, RunLoop& loop, int round) {
    for (int i = 0; i < kLongChatNew; ++i) {
        nlohmann::json message = nlohmann::json::parse(payloadOf(kMessages * 2 + round * kLongChatNew + i, "新消息"))["data"];
        message["sender"]["id"] = kFirstPeer;
        chats.receiveMessage(message);
    }
    const std::shared_ptr<ConversationViewController> screen = openChat(loop, kFirstPeer);
    loop.runUntil([&] { return screen->rows().count() > 0 && !screen->isTakingRows(); });
    const std::shared_ptr<QVConversation> conversation = screen->conversation();
    const Clock::time_point start = Clock::now();
    screen->cancelAction();
    while (!chats.onChatQueue([&] { return conversation->shownBy.empty(); })) {
        std::this_thread::yield();
    }
    const Clock::duration took = Clock::now() - start;
    loop.pump();
    return took;
}

void LeavingALongChat(benchmark::State& state) {
    BenchHome bench("chat-leaving-long");
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    RunLoop& loop = bench.context.mainRunLoop();
    Clock::duration total{};
    Clock::duration longest{};
    for (auto _ : state) {
        GlobalData::sharedInstance().logined.set(true);
        bench.signInAs(kMe);
        storeLongChat(chats);
        for (int round = 0; round < kLongChatLeavings; ++round) {
            const Clock::duration took = leaveLongChat(chats, loop, round);
            total += took;
            longest = std::max(longest, took);
        }
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        chats.clean();
        loop.pump();
    }
    state.counters["long_chat_messages"] = kLongChatMessages;
    state.counters["leavings"] = kLongChatLeavings;
    state.counters["mean_leaving_ms"] = milliseconds(total) / kLongChatLeavings;
    state.counters["longest_leaving_ms"] = milliseconds(longest);
}
BENCHMARK(LeavingALongChat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
