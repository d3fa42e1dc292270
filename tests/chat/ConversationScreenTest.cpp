// The chat screen over the real chat manager and database: older pages pulled in without a jump,
// live messages while the user reads older ones, messages of other chats, sending with its
// failure and resend, drafts, and rows that change only on the main thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "ChatTesting.h"
#include "chat/ConversationViewController.h"
#include "chat/QVBaseChatCard.h"
#include "chat/QVChatCardCell.h"
#include "chat/QVChatImageView.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "chat/ShareToMessageView.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "media/PBPhotoBrowser.h"
#include "publishing/QVPublishAtom.h"
#include "ui/GrowingTextView.h"
#include "ui/PullToRefreshView.h"
#include "ui/TouchScreen.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIButton.h"
#include "ui/UIScreen.h"
#include "ui/UITextField.h"
#include "ui/UITableView.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::kMe;
using testing::kPeer;
using testing::receivedJson;
using testing::wireTime;

class ConversationScreenTest : public testing::ChatTest {
protected:
    ConversationScreenTest() {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        chats.setMessageTaskInserter([this](const auto& message, const auto&) { sent.push_back(message); });
    }

    // `count` messages from the peer, one a second, stored; then a fresh start reads them back.
    std::shared_ptr<QVConversation> storedChat(int count) {
        for (int i = 0; i < count; ++i) {
            chats.receiveMessage(receivedJson("m" + std::to_string(i), wireTime(10, i / 60, i % 60)));
        }
        restartWithDatabase();
        return chats.getConversations().at(0);
    }

    // Lets what the chat queue posts reach the screens, and the rows the screens then ask it for.
    void settle() {
        const auto takingRows = [this] {
            return std::any_of(screens.begin(), screens.end(), [](const auto& weak) {
                const auto screen = weak.lock();
                return screen && screen->isTakingRows();
            });
        };
        for (int round = 0; round < 4; ++round) {
            chats.onChatQueue([] {});
            while (world.loop().pump() > 0) {
            }
            ASSERT_TRUE(world.runUntil([&] { return !takingRows(); }));
        }
    }

    std::shared_ptr<ConversationViewController> open(const std::shared_ptr<QVConversation>& conversation) {
        auto screen = std::make_shared<ConversationViewController>();
        screen->setConversation(conversation);
        navigation->pushViewController(screen, false);
        screens.push_back(screen);
        settle();
        return screen;
    }

    std::vector<std::string> rowIDs(const ConversationViewController& screen) const {
        std::vector<std::shared_ptr<QVMessage>> shown = screen.rows().shownMessages();
        return testing::messageIDs(shown);
    }

    // Where the row showing `id` stands on the screen, relative to the table's top.
    double onScreenY(const ConversationViewController& screen, const std::string& id) {
        for (std::size_t i = 0; i < screen.rows().count(); ++i) {
            if (screen.rows().at(i).shown->msg_id == id) {
                return screen.tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(i, 0)).origin.y -
                       screen.tableView()->contentOffset().y;
            }
        }
        ADD_FAILURE() << id << " not shown";
        return 0;
    }

    QVChatCardCell* cellShowing(const ConversationViewController& screen, const std::shared_ptr<QVMessage>& message) {
        const auto index = screen.rows().indexOf(*message);
        return index ? dynamic_cast<QVChatCardCell*>(
                           screen.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(*index, 0)))
                     : nullptr;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> navigation;
    std::vector<std::shared_ptr<QVMessage>> sent;
    // The screens opened, whose rows settle() waits for.
    std::vector<std::weak_ptr<ConversationViewController>> screens;
};

// With 45 stored messages the chat opens on the newest 20; each pull adds the 20 before, the
// last adds 5 and takes the pull control away; what the user looked at stays in place.
TEST_F(ConversationScreenTest, OlderPagesComeInWithoutMovingWhatIsShown) {
    const auto screen = open(storedChat(45));
    std::vector<std::string> ids = rowIDs(*screen);
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids.front(), "m25");
    EXPECT_EQ(ids.back(), "m44");
    ASSERT_NE(screen->refreshControl(), nullptr);
    for (const auto& [first, count] : std::vector<std::pair<std::string, std::size_t>>{{"m5", 40}, {"m0", 45}}) {
        SCOPED_TRACE(first);
        const std::string looked = rowIDs(*screen).front();
        const double before = onScreenY(*screen, looked);
        screen->loadOldMessage();
        EXPECT_TRUE(screen->isLoadingOldMessages());
        screen->loadOldMessage();  // a second pull during the load is ignored
        ASSERT_TRUE(world.runUntil([&] { return !screen->isLoadingOldMessages(); }));
        ids = rowIDs(*screen);
        ASSERT_EQ(ids.size(), count);
        EXPECT_EQ(ids.front(), first);
        EXPECT_DOUBLE_EQ(onScreenY(*screen, looked), before);
    }
    EXPECT_EQ(screen->refreshControl(), nullptr);
}

// A message arriving while the user reads older ones keeps the place and shows the tip for a
// second; at the bottom the list follows it. A message of another chat changes nothing.
TEST_F(ConversationScreenTest, ALiveMessageKeepsThePlaceWhileReadingOlderOnes) {
    const auto screen = open(storedChat(20));
    UITableView& table = *screen->tableView();
    ASSERT_TRUE(screen->checkTableViewInBottom());

    struct Case {
        const char* name;
        nlohmann::json message;
        bool scrolledUp;
        std::size_t rows;
        bool tip;
    };
    const std::vector<Case> cases = {
        {"another chat's", receivedJson("x1", wireTime(10, 0, 50), kPeer + 1), true, 20, false},
        {"at the bottom", receivedJson("n1", wireTime(10, 0, 51)), false, 21, false},
        {"while reading older ones", receivedJson("n2", wireTime(10, 0, 52)), true, 22, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.scrolledUp) {
            table.setContentOffset(CGPointMake(0, 0));
        } else {
            screen->tableViewScrollToBottomAnimated(false);
        }
        const double offset = table.contentOffset().y;
        chats.receiveMessage(row.message);
        settle();
        EXPECT_EQ(rowIDs(*screen).size(), row.rows);
        EXPECT_EQ(screen->isShowingNewMessageTip(), row.tip);
        if (row.scrolledUp) {
            EXPECT_DOUBLE_EQ(table.contentOffset().y, offset);
        } else {
            EXPECT_TRUE(screen->checkTableViewInBottom());
        }
    }
    chats.receiveMessage(receivedJson("n3", wireTime(10, 0, 53)));
    settle();
    world.clock().advance(1s);
    world.loop().pump();
    EXPECT_FALSE(screen->isShowingNewMessageTip());
}

// A sent text shows at once with its spinner; a failure turns its row to the resend button,
// which sends it again in its place.
TEST_F(ConversationScreenTest, ASendThatFailsIsResentFromItsRow) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    const auto screen = open(conversation);
    screen->sendText("你好");
    settle();
    ASSERT_EQ(sent.size(), 1u);
    const std::shared_ptr<QVMessage> message = sent[0];
    ASSERT_EQ(rowIDs(*screen), std::vector<std::string>{*message->msg_id});
    QVChatCardCell* cell = cellShowing(*screen, message);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->cardView()->progressView()->isHidden());
    EXPECT_TRUE(cell->cardView()->retryBtn()->isHidden());

    // What the send operation does with a failure: the state on the chat queue, then its handle.
    chats.onChatQueue([&] { message->messageState = QVMessage::kStateFailed; });
    chats.handleMessageFailed(message, conversation);
    settle();
    cell = cellShowing(*screen, message);
    EXPECT_FALSE(cell->cardView()->retryBtn()->isHidden());

    cell->cardView()->retryBtn()->tap();
    settle();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], message);
    EXPECT_TRUE(cellShowing(*screen, message)->cardView()->retryBtn()->isHidden());
    EXPECT_EQ(rowIDs(*screen).size(), 1u);
}

// A send fails while the rows the chat queue took before the failure are on their way, so its
// end reaches the screen before any row shows the message: once the rows come, its row shows the
// resend button, not the spinner.
TEST_F(ConversationScreenTest, ASendThatFailsWhileTheRowsAreOnTheirWayShowsItsResendButton) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    const auto screen = open(conversation);
    screen->sendText("你好");
    // The send's turn: the message is stored sending, and its row announced to the main thread.
    chats.onChatQueue([] {});
    ASSERT_EQ(sent.size(), 1u);
    const std::shared_ptr<QVMessage> message = sent[0];
    {
        testing::ChatQueueHold hold(chats.chatQueue());
        // The announcement asks for the rows: their take waits behind the hold, and the send
        // operation's failure, stored on the chat queue, behind the take.
        while (world.loop().pump() > 0) {
        }
        ASSERT_TRUE(screen->isTakingRows());
        chats.chatQueue().async([this, message, conversation] {
            message->messageState = QVMessage::kStateFailed;
            chats.updateMessage(*message, conversation);
        });
        EXPECT_TRUE(hold.held()) << "the main thread waited for the chat queue";
    }
    chats.onChatQueue([] {});
    // The rows, taken sending, have not reached the main thread when the failure's handle runs.
    ASSERT_TRUE(screen->isTakingRows());
    ASSERT_FALSE(screen->rows().indexOf(*message));
    chats.handleMessageFailed(message, conversation);
    settle();
    QVChatCardCell* cell = cellShowing(*screen, message);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->cardView()->retryBtn()->isHidden()) << "重试";
    EXPECT_TRUE(cell->cardView()->indicatorView()->isHidden()) << "发送中";
}

// Leaving keeps the trimmed text as the chat's draft and the next opening shows it; blank text
// drops it; a sent text clears it and a voice message keeps it.
TEST_F(ConversationScreenTest, TheDraftIsKeptTrimmedAndComesBack) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    chats.receiveMessage(receivedJson("keep", wireTime(10, 0)));
    settle();
    const auto typeAndLeave = [&](const std::string& text) {
        const auto screen = open(conversation);
        screen->inputView()->inputBarView()->inputTextView()->setText(text);
        screen->cancelAction();
        world.runUntil([&] { return navigation->viewControllers().size() == 1; });
        settle();
    };
    const auto draft = [&] {
        return chats.onChatQueue([&]() -> std::optional<std::string> {
            return conversation->draftMessage ? conversation->draftMessage->text : std::nullopt;
        });
    };
    typeAndLeave("  周六见 \n");
    EXPECT_EQ(draft(), "周六见");
    auto screen = open(conversation);
    EXPECT_EQ(screen->inputView()->inputBarView()->inputTextView()->text(), "周六见");
    screen->sendAudio("/nowhere.amr");
    settle();
    EXPECT_EQ(draft(), "周六见");
    screen->sendText("好");
    settle();
    EXPECT_EQ(draft(), std::nullopt);
    screen->cancelAction();
    settle();
    typeAndLeave("x");
    typeAndLeave(" \t ");
    EXPECT_EQ(draft(), std::nullopt);
}

// A chat reopened while the draft it was left with still waits for the chat queue shows that
// draft, and leaving it again keeps it rather than clearing it.
TEST_F(ConversationScreenTest, AChatReopenedBeforeItsDraftIsStoredShowsThatDraftAndKeepsIt) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    chats.receiveMessage(receivedJson("keep", wireTime(10, 0)));
    settle();
    const auto push = [&] {
        auto screen = std::make_shared<ConversationViewController>();
        screen->setConversation(conversation);
        navigation->pushViewController(screen, false);
        return screen;
    };
    const auto field = [](const ConversationViewController& screen) {
        return screen.inputView()->inputBarView()->inputTextView();
    };
    {
        testing::ChatQueueHold hold(chats.chatQueue());
        field(*push())->setText("周六见");
        navigation->popViewControllerAnimated(false);
        EXPECT_EQ(field(*push())->text(), "周六见");
        navigation->popViewControllerAnimated(false);
        EXPECT_TRUE(hold.held()) << "the main thread waited for the chat queue";
    }
    settle();
    EXPECT_EQ(chats.faceOf(*conversation).draftText, "周六见");
    EXPECT_EQ(field(*push())->text(), "周六见");
}

// A post (or group) waiting in the chat is offered as the chat opens, while the input bar stops
// following the keyboard. Send sends the card, then the typed message; Cancel sends nothing.
// Either way nothing waits any more: the next opening offers nothing, and the input bar follows
// the keyboard again.
TEST_F(ConversationScreenTest, WhatWaitsToBeSharedIsOfferedOnOpeningThenSentOrDropped) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    chats.receiveMessage(receivedJson("keep", wireTime(10, 0)));
    settle();
    const struct {
        const char* what;
        bool group;
        bool send;
        std::string typed;
        std::vector<std::int32_t> sentKinds;
    } cases[] = {
        {"a post with a message", false, true, " 一起去 ", {QVMessage::kSharedPostContent, QVMessage::kTextContent}},
        {"a post alone", false, true, "  ", {QVMessage::kSharedPostContent}},
        {"a group with a message", true, true, "来吧", {QVMessage::kSharedGroupContent, QVMessage::kTextContent}},
        {"a post cancelled", false, false, "一起去", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        auto post = std::make_shared<QVPublishAtom>();
        post->id = 5000000012;
        post->type = 4;
        post->title = "周六西湖徒步";
        auto group = std::make_shared<QVGroup>();
        group->id = testing::kGroup;
        group->group_name.set(std::string("登山群"));
        chats.onChatQueue([&] {
            if (c.group) {
                conversation->forwardGroup = group;
            } else {
                conversation->forwardPublishAtom = post;
            }
        });
        auto screen = open(conversation);
        const std::shared_ptr<ShareToMessageView> popup = screen->sharePopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->superview(), screen->view());
        EXPECT_TRUE(screen->isOfferingShare());
        popup->messageTextField()->becomeFirstResponder();
        popup->messageTextField()->insertText(c.typed);
        world.clock().advance(300ms);
        EXPECT_FALSE(screen->inputView()->keyboardShow()) << "the popup's keyboard leaves the input bar";
        popup->messageTextField()->resignFirstResponder();
        world.clock().advance(300ms);
        (c.send ? popup->sendButton() : popup->cancelButton())->tap();
        settle();
        world.clock().advance(400ms);
        settle();
        EXPECT_EQ(popup->superview(), nullptr) << "the popup slid away";

        std::vector<std::int32_t> kinds;
        for (const auto& message : sent) {
            kinds.push_back(message->content_type.value_or(-1));
            EXPECT_EQ(message->receiver_id, kPeer);
        }
        EXPECT_EQ(kinds, c.sentKinds);
        if (kinds.size() == 2) {
            EXPECT_EQ(sent[1]->text, c.group ? "来吧" : "一起去");
        }
        EXPECT_FALSE(screen->isOfferingShare());
        EXPECT_TRUE(chats.onChatQueue([&] { return !conversation->forwardPublishAtom && !conversation->forwardGroup; }));
        screen->inputView()->inputBarView()->inputTextView()->becomeFirstResponder();
        world.clock().advance(300ms);
        EXPECT_TRUE(screen->inputView()->keyboardShow()) << "the input bar follows the keyboard again";
        screen->view()->endEditing(true);
        world.clock().advance(300ms);
        screen->cancelAction();
        world.runUntil([&] { return navigation->viewControllers().size() == 1; });
        settle();
        EXPECT_EQ(open(conversation)->sharePopup(), nullptr) << "offered once";
        navigation->popViewControllerAnimated(false);
        settle();
    }
}

// Leaving a chat without messages takes it off the list, also when text was typed.
TEST_F(ConversationScreenTest, LeavingAnEmptyChatRemovesIt) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    const auto screen = open(conversation);
    screen->inputView()->inputBarView()->inputTextView()->setText("还没发");
    screen->cancelAction();
    ASSERT_TRUE(world.runUntil([&] { return !chats.checkConversationExist(*conversation); }));
}

// A picture is tapped again and again while messages keep arriving in its chat: the browser
// lists the chat's pictures from the rows' copies, never from the chat's own list, which the
// chat queue grows meanwhile. The main thread does not turn between the taps, so
// nothing else orders its reads after the chat queue's writes.
TEST_F(ConversationScreenTest, APictureTappedWhileMessagesArriveBrowsesTheChatsPictures) {
    for (int i = 0; i < 3; ++i) {
        nlohmann::json message = receivedJson("p" + std::to_string(i), wireTime(9, 0, i));
        message["content_type"] = QVMessage::kPictureContent;
        message["media_files"] = {{{"type", "0"}, {"url", "http://img/" + std::to_string(i) + ".jpg"},
                                   {"image_width", 60}, {"image_height", 80}}};
        chats.receiveMessage(message);
    }
    settle();
    const auto screen = open(chats.getConversations().at(0));
    const auto rows = screen->rows().shownMessages();
    const auto second = std::find_if(rows.begin(), rows.end(), [](const auto& m) { return m->msg_id == "p1"; });
    ASSERT_NE(second, rows.end());
    QVChatCardCell* cell = cellShowing(*screen, *second);
    UIView* picture = cell ? cell->findViewOfType<QVChatImageView>() : nullptr;
    ASSERT_NE(picture, nullptr);
    const CGRect frame = picture->convertRectToView(picture->bounds(), nullptr);

    std::atomic<bool> arrived{false};
    std::thread arriving([&] {
        for (int i = 0; i < 400; ++i) {
            chats.receiveMessage(receivedJson("late" + std::to_string(i), wireTime(11, i / 60, i % 60)));
        }
        arrived = true;
    });
    const auto tapWhileTheyArrive = [&] {
        for (int round = 0; round < 5 || !arrived.load(); ++round) {
            SCOPED_TRACE(round);
            TouchScreen::current().tap(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
            ASSERT_NE(screen->presentedViewController(), nullptr);
            auto* browser = dynamic_cast<PBPhotoBrowser*>(screen->browserNav()->topViewController());
            ASSERT_NE(browser, nullptr);
            EXPECT_EQ(browser->numberOfPhotos(), 3u);
            EXPECT_EQ(browser->currentIndex(), 1u);
            browser->doneButtonPressed();
            ASSERT_EQ(screen->presentedViewController(), nullptr);
        }
    };
    tapWhileTheyArrive();
    arriving.join();
}

// The peer's first message is stored while the user leaves the still empty chat, right after
// the clean-up found it empty: the message is not deleted with the chat, whose question and
// removal are one turn of the chat queue. The chat queue is held so that the clean-up's turn
// is queued first and the message right behind it.
TEST_F(ConversationScreenTest, TheFirstMessageArrivingAsAnEmptyChatIsLeftIsKept) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    const auto screen = open(conversation);
    int deletions = 0;
    ObserverToken observation = NotificationCenter::defaultCenter().addObserver(
        QVChatsManager::kConversationDeleteMessage, [&](const Notification&) { ++deletions; });
    DispatchQueue& queue = chats.chatQueue();
    const auto waitForWaiting = [&](std::size_t count) {
        const auto giveUp = std::chrono::steady_clock::now() + 120s;
        while (queue.waitingTasks() != count && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        return queue.waitingTasks() == count;
    };
    {
        // Taken by the queue before anything is counted behind it.
        testing::ChatQueueHold hold(queue);
        screen->cancelAction();
        // Behind the hold: the screen keeping its (empty) draft, then the clean-up's turn, asked
        // from the global queue; the message comes right behind them.
        ASSERT_TRUE(waitForWaiting(2));
        queue.async([&] { chats.receiveMessage(receivedJson("first", wireTime(10, 0))); });
    }

    ASSERT_TRUE(world.runUntil([&] { return deletions == 1; }));
    settle();
    const auto kept = chats.getConversation(*testing::chatWith(QVConversation::kSingleChat, kPeer, kMe));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(testing::messageIDs(chats.getMessages(*kept)), std::vector<std::string>{"first"});
    restartWithDatabase();
    const auto stored = chats.getConversation(*testing::chatWith(QVConversation::kSingleChat, kPeer, kMe));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(testing::messageIDs(chats.getMessages(*stored)), std::vector<std::string>{"first"});
}

// A row's height is measured once per table width and kept by its message across reloads;
// the message itself never carries it.
TEST_F(ConversationScreenTest, ARowsHeightIsMeasuredOncePerWidthAndNotKeptInTheMessage) {
    const auto conversation = storedChat(1);
    QVChatRows rows;
    const auto takeRows = [&] {
        rows.apply(chats.onChatQueue([&] { return QVChatRows::take(*conversation, rows.copiesToKeep()); }));
    };
    takeRows();
    const std::size_t last = rows.count() - 1;
    EXPECT_DOUBLE_EQ(rows.heightAt(last, QVConversation::kSingleChat, 320), 48);
    chats.onChatQueue([&] { conversation->messages.back()->text = std::string(600, 'a'); });
    rows.markStale(*rows.at(last).message);
    takeRows();
    ASSERT_EQ(rows.at(last).shown->text, std::string(600, 'a'));
    EXPECT_DOUBLE_EQ(rows.heightAt(last, QVConversation::kSingleChat, 320), 48);
    EXPECT_GT(rows.heightAt(last, QVConversation::kSingleChat, 300), 48);
    EXPECT_FALSE(chats.onChatQueue([&] { return conversation->messages.back()->cellHeight.has_value(); }));
}

// The rows change on the main thread only: a message stored on the chat queue appears when the
// main thread takes the change, and a change the chat queue makes to a shown message (its send
// state) never races the rows being drawn.
TEST_F(ConversationScreenTest, RowsChangeOnlyOnTheMainThread) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    auto mine = testing::sentMessage("mine", wireTime(10, 0), QVMessage::kStateFailed);
    chats.sendMessage(mine, conversation);
    const auto screen = open(conversation);
    settle();
    ASSERT_EQ(screen->rows().count(), 2u);  // its separator and the message

    std::thread([&] { chats.receiveMessage(receivedJson("late", wireTime(10, 0, 30))); }).join();
    chats.onChatQueue([] {});
    EXPECT_EQ(screen->rows().count(), 2u);
    settle();
    EXPECT_EQ(screen->rows().count(), 3u);

    // The chat queue changes the message right after the main thread drew its row, with nothing
    // between them that orders the two (a relaxed flag), as a send's outcome may come.
    std::atomic<bool> drawn{false};
    chats.chatQueue().async([mine, &drawn] {
        while (!drawn.load(std::memory_order_relaxed)) {
            std::this_thread::yield();
        }
        mine->messageState = QVMessage::kStateSending;
    });
    screen->tableView()->reloadData();
    drawn.store(true, std::memory_order_relaxed);
    settle();
}

// What the open chat does on the main thread while a flood of messages is stored never waits
// for the chat queue: a message announced, a send's new state, an older page asked for, the
// same chat opened again, a text and a group's card sent, a message deleted, a chat opened with
// the same peer and with another. The rows, the sent messages and the new chat come once the chat
// queue has had its turn; the deleted row goes at once and stays gone.
TEST_F(ConversationScreenTest, TheOpenChatNeverWaitsForTheChatQueue) {
    const auto conversation = storedChat(30);
    const auto screen = open(conversation);
    ASSERT_EQ(rowIDs(*screen).size(), 20u);
    const auto shown = screen->rows().shownMessages();
    const auto newest = std::find_if(shown.begin(), shown.end(), [](const auto& row) { return row->msg_id == "m29"; });
    ASSERT_NE(newest, shown.end());
    const std::shared_ptr<QVMessage> deleted = *newest;
    chats.receiveMessage(receivedJson("n1", wireTime(11, 0)));
    std::shared_ptr<ConversationViewController> again;
    std::shared_ptr<QVConversation> samePeer;
    std::shared_ptr<QVConversation> otherPeer;
    auto group = std::make_shared<QVGroup>();
    group->id = testing::kGroup;
    group->group_name.set(std::string("登山群"));
    {
        testing::ChatQueueHold hold(chats.chatQueue());
        while (world.loop().pump() > 0) {
        }
        screen->reloadTableView(QVConversation::kOperationReceived);
        NotificationCenter::defaultCenter().post(QVChatsManager::kMessageStateMessage, screen->rows().at(1).message);
        screen->loadOldMessage();
        // The same chat built again (as a screen opening it builds it).
        again = std::make_shared<ConversationViewController>();
        again->setConversation(conversation);
        again->view()->setFrame(CGRectMake(0, 0, 320, 568));
        again->tableView()->reloadData();
        screens.push_back(again);
        screen->sendText("马上到");
        screen->sendGroupMessage(group);
        screen->deleteMessage(deleted);
        samePeer = ConversationViewController::chatWithUser(kPeer);
        otherPeer = ConversationViewController::chatWithUser(kPeer + 1);
        EXPECT_TRUE(hold.held()) << "the main thread waited for the chat queue";
        EXPECT_EQ(rowIDs(*screen).size(), 19u) << "nothing taken yet, the deleted row gone";
        EXPECT_TRUE(sent.empty());
    }
    settle();
    ASSERT_TRUE(world.runUntil([&] { return !screen->isLoadingOldMessages(); }));
    settle();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]->content_type, QVMessage::kSharedGroupContent);
    std::vector<std::string> expected;
    for (int i = 0; i < 29; ++i) {
        expected.push_back("m" + std::to_string(i));
    }
    expected.push_back("n1");
    expected.push_back(*sent[0]->msg_id);
    expected.push_back(*sent[1]->msg_id);
    EXPECT_EQ(rowIDs(*screen), expected);
    EXPECT_EQ(rowIDs(*again), expected);
    EXPECT_EQ(testing::messageIDs(chats.getMessages(*conversation)), expected) << "the chat agrees";
    EXPECT_FALSE(chats.checkMessageExist(*deleted, conversation)) << "its row is gone from the table";
    EXPECT_EQ(samePeer, conversation);
    EXPECT_EQ(chats.getConversation(*testing::chatWith(QVConversation::kSingleChat, kPeer + 1, kMe)), otherPeer);
    EXPECT_EQ(chats.getConversations().size(), 2u);
}

// Sending a failed message again and leaving the chat (another screen over it, then back) do
// not wait for the chat queue either: the resend and the draft go in turns that come soon, in
// the order asked, and the leaving's clean-up after them.
TEST_F(ConversationScreenTest, ResendingAndLeavingNeverWaitForTheChatQueue) {
    const auto conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
    chats.receiveMessage(receivedJson("unread", wireTime(10, 0)));
    const auto failed = testing::sentMessage("failed", wireTime(10, 1));
    chats.sendMessage(failed, conversation);
    chats.onChatQueue([&] { failed->messageState = QVMessage::kStateFailed; });
    chats.handleMessageFailed(failed, conversation);
    const auto screen = open(conversation);
    QVChatCardCell* cell = cellShowing(*screen, failed);
    ASSERT_NE(cell, nullptr);
    ASSERT_FALSE(cell->cardView()->retryBtn()->isHidden());
    screen->inputView()->inputBarView()->inputTextView()->setText(" 周六见 ");
    {
        testing::ChatQueueHold hold(chats.chatQueue());
        cell->cardView()->retryBtn()->tap();
        navigation->pushViewController(std::make_shared<UIViewController>(), false);
        navigation->popViewControllerAnimated(false);
        screen->cancelAction();
        EXPECT_TRUE(hold.held()) << "the main thread waited for the chat queue";
        EXPECT_EQ(sent.size(), 1u) << "nothing sent again yet";
    }
    // The inserter runs on the chat queue, so the count is read there.
    const auto sentCount = [&] { return chats.onChatQueue([&] { return sent.size(); }); };
    ASSERT_TRUE(world.runUntil([&] { return sentCount() == 2 && chats.getUnReadMsgCountInConversation(*conversation) == 0; }));
    EXPECT_EQ(sent[1], failed);
    EXPECT_EQ(chats.onChatQueue([&] { return failed->messageState; }), QVMessage::kStateSending);
    EXPECT_EQ(chats.faceOf(*conversation).draftText, "周六见");
}

// A chat opened while the chat queue is busy counts as listed at once: the peer's message stored
// before the opening's own turn joins the conversation the screen opened, listed once.
TEST_F(ConversationScreenTest, AMessageArrivingAsItsChatIsOpenedJoinsTheChatTheScreenOpened) {
    std::shared_ptr<QVConversation> opened;
    {
        testing::ChatQueueHold hold(chats.chatQueue());
        chats.chatQueue().async([this] { chats.receiveMessage(receivedJson("first", wireTime(10, 0))); });
        opened = ConversationViewController::chatWithUser(kPeer);
        EXPECT_EQ(ConversationViewController::chatWithUser(kPeer), opened) << "opened again: the same chat";
        EXPECT_TRUE(hold.held());
    }
    settle();
    EXPECT_EQ(chats.getConversations(), std::vector{opened});
    EXPECT_EQ(testing::messageIDs(chats.getMessages(*opened)), std::vector<std::string>{"first"});
    restartWithDatabase();
    ASSERT_EQ(chats.getConversations().size(), 1u);
    EXPECT_EQ(testing::messageIDs(chats.getMessages(*chats.getConversations().at(0))),
              std::vector<std::string>{"first"});
}

// A row deleted while a take asked before the deletion is on its way does not come back when that
// take is applied, though the take holds a fresh copy of its message (a send's new state marked
// it stale).
TEST_F(ConversationScreenTest, ARowDeletedWhileATakeIsOnItsWayDoesNotComeBack) {
    const auto conversation = storedChat(3);
    QVChatRows rows;
    rows.apply(chats.onChatQueue([&] { return QVChatRows::take(*conversation, rows.copiesToKeep()); }));
    const std::size_t last = rows.count() - 1;
    const std::shared_ptr<QVMessage> deleted = rows.at(last).message;
    rows.markStale(*deleted);
    const std::vector<std::shared_ptr<QVMessage>> kept = rows.copiesToKeep();
    QVChatRows::Taken taken = chats.onChatQueue([&] { return QVChatRows::take(*conversation, kept); });
    EXPECT_EQ(rows.removeShowing(*deleted), std::vector<std::size_t>{last});
    rows.apply(std::move(taken));
    EXPECT_FALSE(rows.indexOf(*deleted)) << "the deleted row came back";
    EXPECT_EQ(testing::messageIDs(rows.shownMessages()), (std::vector<std::string>{"m0", "m1"}));
}

// The rows the open chat shows count unread no more, in the chat's count and in the unread total
// (the Messages tab's badge), while the chat stays open; leaving reads the rest.
TEST_F(ConversationScreenTest, WhatTheOpenChatShowsStopsCountingUnreadAtOnce) {
    constexpr int kReceived = 80;
    for (int i = 0; i < kReceived; ++i) {
        chats.receiveMessage(receivedJson("u" + std::to_string(i), wireTime(10, i / 60, i % 60)));
    }
    settle();
    ASSERT_EQ(chats.unReadMsgCount.get(), kReceived);
    const auto conversation = chats.getConversations().at(0);
    const auto screen = open(conversation);
    const auto shownUnread = [&] {
        const auto shown = screen->rows().shownMessages();
        return std::count_if(shown.begin(), shown.end(), [](const auto& row) { return row->unRead.value_or(false); });
    };
    settle();
    const std::int64_t opened = shownUnread();
    EXPECT_LT(opened, kReceived) << "rows were shown";
    EXPECT_EQ(chats.unReadMsgCount.get(), opened);
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*conversation), opened);
    EXPECT_FALSE(database.readAllMessage(*conversation).back()->unRead.value_or(true)) << "stored read";

    UITableView& table = *screen->tableView();
    table.setContentOffset(CGPointMake(0, table.contentSize().height / 2));
    settle();
    EXPECT_LT(shownUnread(), opened);
    EXPECT_EQ(chats.unReadMsgCount.get(), shownUnread());

    screen->cancelAction();
    ASSERT_TRUE(world.runUntil([&] { return chats.unReadMsgCount.get() == 0; }));
}

// Leaving a long chat read before, with new messages the screen did not show, writes those read
// and steps through none of the table's rows: the time it takes does not grow with the chat.
TEST_F(ConversationScreenTest, LeavingALongChatReadsNoneOfItsRows) {
    constexpr int kStored = 3000;
    constexpr int kNew = 40;
    auto conversation = testing::chatWith(QVConversation::kSingleChat, kMe, kPeer);
    database.insertConversation(*conversation);
    database.inOneTransaction([&] {
        for (int i = 0; i < kStored; ++i) {
            database.insertMessage(*testing::sentMessage("old" + std::to_string(i), wireTime(8, i / 60, i % 60)),
                                   *conversation);
        }
    });
    restartWithDatabase();
    conversation = chats.getConversations().at(0);
    for (int i = 0; i < kNew; ++i) {
        chats.receiveMessage(receivedJson("new" + std::to_string(i), wireTime(9, 0, i)));
    }
    const auto screen = open(conversation);
    ASSERT_GT(chats.getUnReadMsgCountInConversation(*conversation), 0) << "rows out of sight are unread";

    const std::int64_t scanned = database.dbStore()->rowsScanned();
    screen->cancelAction();
    ASSERT_TRUE(world.runUntil([&] { return chats.unReadMsgCount.get() == 0; }));
    EXPECT_EQ(database.dbStore()->rowsScanned() - scanned, 0) << "the leaving read the chat's table";
    const auto stored = database.readAllMessage(*conversation);
    EXPECT_EQ(stored.size(), std::size_t{kStored + kNew});
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const auto& row) { return row->unRead.value_or(false); }), 0);
}

// Leaving a chat whose unread rows left the window long ago finds them back from the table's end,
// slice after slice, each found from where the one before ended: no row is stepped through in a
// whole-table scan, and the rows read are at most about twice those back to the oldest unread.
TEST_F(ConversationScreenTest, LeavingAChatWhoseUnreadRowsLeftLongAgoReadsBackOnlyToThem) {
    constexpr int kReceived = 1500;
    for (int i = 0; i < kReceived; ++i) {
        chats.receiveMessage(receivedJson("u" + std::to_string(i), wireTime(8 + i / 3600, i / 60 % 60, i % 60)));
    }
    settle();
    const auto conversation = chats.getConversations().at(0);
    const auto screen = open(conversation);
    ASSERT_GT(chats.onChatQueue([&] { return conversation->messages.unreadLeft(); }), 1000) << "unread rows left the window";

    const auto store = database.dbStore();
    const std::int64_t scanned = store->rowsScanned();
    const std::int64_t read = store->rowsRead();
    screen->cancelAction();
    ASSERT_TRUE(world.runUntil([&] { return chats.unReadMsgCount.get() == 0; }));
    chats.onChatQueue([] {});
    EXPECT_EQ(store->rowsScanned() - scanned, 0) << "the leaving stepped through the table";
    EXPECT_LE(store->rowsRead() - read, 2 * kReceived);
    const auto stored = database.readAllMessage(*conversation);
    EXPECT_EQ(stored.size(), std::size_t{kReceived});
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const auto& row) { return row->unRead.value_or(false); }), 0);
}

// An older page the user pulled in and saw is stored read, also its rows no count held (they left
// the window before the chat was opened): the newest deleted and the app started again, the chat
// counts none of them unread.
TEST_F(ConversationScreenTest, OlderRowsPulledInAndSeenAreStoredRead) {
    const auto screen = open(storedChat(30));
    screen->loadOldMessage();
    ASSERT_TRUE(world.runUntil([&] { return !screen->isLoadingOldMessages(); }));
    settle();
    ASSERT_EQ(rowIDs(*screen).front(), "m0");
    screen->cancelAction();
    ASSERT_TRUE(world.runUntil([&] { return chats.unReadMsgCount.get() == 0; }));
    const auto conversation = chats.getConversations().at(0);
    for (int i = 10; i < 30; ++i) {
        QVMessage newest;
        newest.msg_id = "m" + std::to_string(i);
        chats.removeMessage(newest, conversation);
    }
    restartWithDatabase();
    ASSERT_EQ(chats.getConversations().size(), 1u);
    EXPECT_EQ(testing::messageIDs(chats.getMessages(*chats.getConversations().at(0))).size(), 10u);
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*chats.getConversations().at(0)), 0);
    EXPECT_EQ(chats.unReadMsgCount.get(), 0);
}

// Deleting an unread row that left the window takes one off the count only when a count held it
// (the newest that left unread are those that count): an older one, that left before the chat
// was opened, takes nothing off, and leaving the chat then reads every row that counted.
TEST_F(ConversationScreenTest, DeletingAnUnreadRowThatLeftTheWindowTakesOffOnlyWhatCounted) {
    const auto conversation = storedChat(30);
    // The window holds m10 to m29; m0 to m9 left it before the opening and count nowhere.
    const int flood = static_cast<int>(QVChatsManager::kMaxWindowMessages);
    for (int i = 0; i < flood; ++i) {
        chats.receiveMessage(receivedJson("n" + std::to_string(i), wireTime(11, i / 60, i % 60)));
    }
    settle();
    ASSERT_EQ(chats.unReadMsgCount.get(), 20 + flood) << "m10 to m29 left the window unread and count";
    const auto remove = [&](const std::string& id) {
        QVMessage message;
        message.msg_id = id;
        chats.removeMessage(message, conversation);
        settle();
    };
    remove("m0");
    EXPECT_EQ(chats.unReadMsgCount.get(), 20 + flood) << "no count held m0";
    remove("m15");
    EXPECT_EQ(chats.unReadMsgCount.get(), 19 + flood);

    open(conversation)->cancelAction();
    ASSERT_TRUE(world.runUntil([&] { return chats.unReadMsgCount.get() == 0; }));
    chats.onChatQueue([] {});
    for (const auto& row : database.readAllMessage(*conversation)) {
        const std::string id = row->msg_id.value_or("");
        const bool counted = id.starts_with("n") || (id.starts_with("m") && std::stoi(id.substr(1)) >= 10);
        EXPECT_FALSE(counted && row->unRead.value_or(false)) << id << " was left unread";
    }
}

// While the user reads what they pulled in, a flood into the open chat takes none of it away and
// moves nothing they see. Once they follow the newest rows again the window lets its oldest go,
// the pull comes back, and pulling brings them back in order.
TEST_F(ConversationScreenTest, TheOpenChatKeepsWhatTheUserReadsAndLetsGoOnlyAtTheBottom) {
    const auto screen = open(storedChat(30));
    screen->loadOldMessage();
    ASSERT_TRUE(world.runUntil([&] { return !screen->isLoadingOldMessages(); }));
    settle();
    std::vector<std::string> all = rowIDs(*screen);
    ASSERT_EQ(all.size(), 30u);
    screen->tableView()->setContentOffset(CGPointMake(0, 0));
    settle();
    const double before = onScreenY(*screen, "m0");

    for (std::size_t i = 0; i < QVChatsManager::kMaxWindowMessages + 10; ++i) {
        all.push_back("f" + std::to_string(1000 + i));
        chats.receiveMessage(receivedJson(all.back(), wireTime(11, static_cast<int>(i / 60), static_cast<int>(i % 60))));
    }
    settle();
    EXPECT_EQ(rowIDs(*screen), all) << "the rows the user pulled in stay";
    EXPECT_DOUBLE_EQ(onScreenY(*screen, "m0"), before);

    screen->tableViewScrollToBottomAnimated(false);
    all.push_back("last");
    chats.receiveMessage(receivedJson(all.back(), wireTime(12, 0)));
    settle();
    EXPECT_LE(rowIDs(*screen).size(), QVChatsManager::kMaxWindowMessages);
    EXPECT_EQ(rowIDs(*screen).back(), "last");
    ASSERT_NE(screen->refreshControl(), nullptr) << "older pages are offered again";
    while (screen->refreshControl()) {
        screen->loadOldMessage();
        ASSERT_TRUE(world.runUntil([&] { return !screen->isLoadingOldMessages(); }));
        settle();
    }
    EXPECT_EQ(rowIDs(*screen), all);
}

}  // namespace
}  // namespace quelto
