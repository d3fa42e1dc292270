// Scrolling a chat of 10,000 messages (texts of every length both ways, voice notes, pictures,
// alert lines and time lines) from top to bottom, its rows real chat cells laid out as they come
// into sight, against the floor of taking the window and asking the row-height callback for
// every row once. The screen takes its rows as it does at every change: a turn of the chat queue
// takes them, the global queue measures them and the main thread applies them; the scroll starts
// once they are there, and both are timed in real time.
//
// Each iteration of both works on messages never measured before, as a chat does with a window
// just read: every text carries a stamp of its message and iteration, so no text-layout memo
// answers from an earlier one.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchFeedTexts.h"
#include "BenchHome.h"
#include "chat/ConversationViewController.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "foundation/RunLoop.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "services/WebImageManager.h"
#include "ui/Bitmap.h"
#include "ui/UIImage.h"
#include "ui/UITableView.h"

namespace {

using namespace quelto;

constexpr int kMessages = 10000;
constexpr int kPictures = 24;
constexpr std::int64_t kMe = 10001;
constexpr std::int64_t kFriend = 10002;

std::string pictureURL(int index) { return "https://img.quelto.test/c" + std::to_string(index % kPictures) + ".jpg"; }

// The pictures are in the downloader's memory, so rows show them without any download.
void keepChatPicturesInMemory() {
    const auto image = std::make_shared<UIImage>(Bitmap(40, 30));
    for (int index = 0; index < kPictures; ++index) {
        WebImageManager::sharedInstance().saveImageToCache(image, {}, pictureURL(index));
    }
}

std::shared_ptr<QVMessage> chatMessage(int index, long stamp) {
    auto message = std::make_shared<QVMessage>();
    message->msg_id = "B-" + std::to_string(stamp);
    const bool incoming = index % 3 != 0;
    message->incoming = incoming;
    auto sender = std::make_shared<QVUser>();
    sender->id = incoming ? kFriend : kMe;
    sender->nickname = "陈杰";
    message->sender = sender;
    message->content_type = QVMessage::kTextContent;
    message->text = benchStamped(benchFeedText(index, 6), stamp);
    auto file = std::make_shared<QVMediaFile>();
    file->id = 5000000000 + stamp;
    switch (index % 10) {
        case 0:
            message->content_type = QVMessage::kTimeContent;
            message->text = "2015-03-20T10:00:00Z";
            break;
        case 4:
            message->content_type = QVMessage::kVoiceContent;
            file->type = "2";
            file->duration = 1000 * (index % 60);
            message->media_files = {file};
            break;
        case 7:
            message->content_type = QVMessage::kPictureContent;
            file->type = "0";
            file->url = pictureURL(index);
            file->image_width = 400 + index % 400;
            file->image_height = 300;
            message->media_files = {file};
            break;
        case 9:
            message->content_type = QVMessage::kAlertContent;
            break;
        default:
            break;
    }
    return message;
}

// A chat no iteration of either benchmark has shown, in the conversation's window.
void freshWindow(QVConversation& conversation) {
    static long generation = 0;
    std::vector<std::shared_ptr<QVMessage>> window;
    window.reserve(kMessages);
    for (int index = 0; index < kMessages; ++index) {
        window.push_back(chatMessage(index, generation * kMessages + index));
    }
    ++generation;
    QVChatsManager::sharedInstance().onChatQueue([&] { conversation.messages.assign(std::move(window)); });
}

struct OpenChat {
    std::shared_ptr<QVConversation> conversation;
    std::shared_ptr<ConversationViewController> screen;
};

OpenChat openChat(RunLoop& loop) {
    auto conversation = std::make_shared<QVConversation>();
    conversation->type = QVConversation::kSingleChat;
    conversation->fromUser = std::make_shared<QVUser>();
    conversation->fromUser->id = kMe;
    conversation->toUserOrGroup = kFriend;
    auto screen = std::make_shared<ConversationViewController>();
    screen->setConversation(conversation);
    screen->view()->setFrame(CGRectMake(0, 0, 320, 568));
    loop.runUntil([&] { return screen->tableView() != nullptr; });
    return {conversation, screen};
}

void BM_ChatRowHeightCallbacks(benchmark::State& state) {
    const BenchHome home("chat-row-heights");
    keepChatPicturesInMemory();
    const OpenChat chat = openChat(home.context.mainRunLoop());
    const double width = chat.screen->tableView()->frame().size.width;
    for (auto _ : state) {
        state.PauseTiming();
        freshWindow(*chat.conversation);
        state.ResumeTiming();
        // What the screen's height callback does for each row: the window's copies, then a
        // measurement each.
        QVChatRows rows;
        rows.apply(QVChatsManager::sharedInstance().onChatQueue(
            [&] { return QVChatRows::take(*chat.conversation, rows.copiesToKeep()); }));
        double total = 0;
        for (std::size_t row = 0; row < rows.count(); ++row) {
            total += rows.heightAt(row, QVConversation::kSingleChat, width);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ChatRowHeightCallbacks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollTheChatTopToBottom(benchmark::State& state) {
    const BenchHome home("chat-scrolling");
    keepChatPicturesInMemory();
    RunLoop& loop = home.context.mainRunLoop();
    const OpenChat chat = openChat(loop);
    UITableView* table = chat.screen->tableView();
    std::size_t rowsShown = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table->setContentOffset(CGPointMake(0, 0));
        freshWindow(*chat.conversation);
        state.ResumeTiming();
        chat.screen->reloadTableView(QVConversation::kOperationRemoved);
        if (!loop.runUntil([&] { return !chat.screen->isTakingRows(); }, std::chrono::minutes(1))) {
            state.SkipWithError("the rows never came");
            break;
        }
        rows = chat.screen->rows().count();
        // Half a screen at a time, as a fling moves, a turn of the main loop each.
        for (double y = 0; y < table->contentSize().height; y += table->frame().size.height / 2) {
            table->setContentOffset(CGPointMake(0, y));
            rowsShown += table->visibleCells().size();
            loop.pump();
        }
    }
    benchmark::DoNotOptimize(rowsShown);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ScrollTheChatTopToBottom)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
