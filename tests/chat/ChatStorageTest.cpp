#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>

#include "ChatTesting.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "foundation/AppHome.h"
#include "media/QVMediaFile.h"
#include "services/ALAssetsLibrary.h"
#include "support/TestPictures.h"

namespace quelto {
namespace {

using testing::kMe;
using testing::kPeer;
using testing::messageIDs;
using testing::sentMessage;
using testing::windowShape;
using testing::wireTime;

class ChatStorageTest : public testing::ChatTest {
protected:
    // A stored chat with the peer holding messages "M0".."M<count - 1>", five minutes apart.
    std::shared_ptr<QVConversation> storeChat(int count, const std::string& prefix = "M") {
        auto conversation = testing::chatWith(QVConversation::kSingleChat, kMe, kPeer);
        database.insertConversation(*conversation);
        for (int i = 0; i < count; ++i) {
            database.insertMessage(*sentMessage(prefix + std::to_string(i), wireTime(8 + i * 5 / 60, i * 5 % 60)),
                                   *conversation);
        }
        return conversation;
    }

    std::shared_ptr<QVConversation> onlyListedChat() {
        const auto listed = chats.getConversations();
        EXPECT_EQ(listed.size(), 1u);
        return listed.empty() ? nullptr : listed.front();
    }

    // `count` messages from the peer, "R1000" on, one a minute, received; their ids.
    std::vector<std::string> receiveMessages(int count) {
        std::vector<std::string> received;
        for (int i = 0; i < count; ++i) {
            received.push_back("R" + std::to_string(1000 + i));
            chats.receiveMessage(testing::receivedJson(received.back(), wireTime(9 + i / 60, i % 60)));
        }
        return received;
    }

    std::vector<std::shared_ptr<QVMessage>> readOlderPage(const std::shared_ptr<QVConversation>& conversation) {
        std::vector<std::shared_ptr<QVMessage>> page;
        std::atomic<bool> done{false};
        chats.readPrePageMessageToConversation(conversation, [&](std::vector<std::shared_ptr<QVMessage>> read) {
            page = std::move(read);
            done = true;
        });
        EXPECT_TRUE(world.runUntil([&] { return done.load(); }));
        return page;
    }

    std::int64_t cursorOf(const std::shared_ptr<QVConversation>& conversation) {
        return chats.onChatQueue([&] { return conversation->databaseCurCursor; });
    }

    static std::vector<std::string> ids(int from, int to, const std::string& prefix = "M") {
        std::vector<std::string> made;
        for (int i = from; i <= to; ++i) {
            made.push_back(prefix + std::to_string(i));
        }
        return made;
    }

    std::vector<std::string> resent;
    void recordResends() {
        chats.setMessageTaskInserter([this](const auto& message, const auto&) {
            resent.push_back(message->msg_id.value_or("?"));
        });
    }
};

TEST_F(ChatStorageTest, HistoryIsPagedTwentyRowsAtATimeFromTheNewest) {
    storeChat(45);
    restartWithDatabase();
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), ids(25, 44));
    EXPECT_EQ(cursorOf(conversation), 25);
    EXPECT_EQ(chats.onChatQueue([&] { return conversation->newestMessage->msg_id; }), "M44");

    EXPECT_EQ(messageIDs(readOlderPage(conversation)), ids(5, 24));
    EXPECT_EQ(cursorOf(conversation), 5);
    EXPECT_EQ(messageIDs(readOlderPage(conversation)), ids(0, 4));
    EXPECT_EQ(cursorOf(conversation), 0);
    EXPECT_TRUE(readOlderPage(conversation).empty());
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), ids(0, 44));
}

TEST_F(ChatStorageTest, LeavingAChatKeepsItsNewestTwentyMessagesAndPagesOnRightBeforeThem) {
    storeChat(45);
    restartWithDatabase();
    const auto conversation = onlyListedChat();
    readOlderPage(conversation);
    readOlderPage(conversation);

    chats.leaveConversation(conversation);
    EXPECT_EQ(cursorOf(conversation), 25);
    const auto window = chats.getMessages(*conversation);
    EXPECT_EQ(messageIDs(window), ids(25, 44));
    EXPECT_TRUE(window.front()->isTimeSeparator());

    EXPECT_EQ(messageIDs(readOlderPage(conversation)), ids(5, 24));
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), ids(5, 44)) << "nothing skipped";
}

TEST_F(ChatStorageTest, LeavingASmallChatChangesNothingButTheCursor) {
    storeChat(12);
    restartWithDatabase();
    const auto conversation = onlyListedChat();
    const auto before = windowShape(chats.getMessages(*conversation));
    chats.leaveConversation(conversation);
    EXPECT_EQ(cursorOf(conversation), 0);
    EXPECT_EQ(windowShape(chats.getMessages(*conversation)), before);
}

// A chat receiving more than a window holds keeps only its newest messages in memory; the others
// stay in its table, still counted unread, and come back a page at a time, in order. One that
// left the window and comes again is stored once. What the chat read meanwhile comes back read.
TEST_F(ChatStorageTest, ALongChatKeepsABoundedWindowYetCountsAndPagesBackEveryMessage) {
    const int count = static_cast<int>(QVChatsManager::kMaxWindowMessages) + 60;
    const std::vector<std::string> received = receiveMessages(count);
    settle();
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    const std::vector<std::string> window = messageIDs(chats.getMessages(*conversation));
    EXPECT_LE(window.size(), QVChatsManager::kMaxWindowMessages);
    EXPECT_EQ(window.back(), received.back());
    EXPECT_EQ(cursorOf(conversation) + std::ssize(window), count) << "the cursor stands right before the window";
    EXPECT_EQ(messageIDs(database.readAllMessage(*conversation)), received);
    EXPECT_EQ(chats.unReadMsgCount.get(), count) << "what left the window still counts";
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*conversation), count);

    chats.receiveMessage(testing::receivedJson(received.front(), wireTime(9, 0)));
    settle();
    EXPECT_EQ(chats.unReadMsgCount.get(), count) << "stored once";
    EXPECT_EQ(messageIDs(database.readAllMessage(*conversation)), received);

    readOlderPage(conversation);
    settle();
    EXPECT_EQ(chats.unReadMsgCount.get(), count) << "a page back counts nothing twice";
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*conversation), count);

    chats.updateConversationMessageToRead(conversation);
    while (!readOlderPage(conversation).empty()) {
    }
    settle();
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), received);
    EXPECT_EQ(chats.unReadMsgCount.get(), 0) << "what the chat read comes back read";
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*conversation), 0);
}

// Messages deleted after they left the window (the open chat's rows may still show them) go
// from the table by their ids, and count unread no more: the older pages bring back everything
// else, skipping and repeating nothing, and so does the next start. A deletion that comes after
// its chat went makes no table again.
TEST_F(ChatStorageTest, AMessageDeletedAfterItLeftTheWindowIsGoneFromTheTable) {
    const int count = static_cast<int>(QVChatsManager::kMaxWindowMessages) + 60;
    std::vector<std::string> received = receiveMessages(count);
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    const std::int64_t cursor = cursorOf(conversation);
    ASSERT_GT(cursor, 1);
    const auto stored = database.readAllMessage(*conversation);
    for (const std::size_t index : {std::size_t{0}, static_cast<std::size_t>(cursor - 1)}) {
        EXPECT_EQ(chats.removeMessage(*stored[index], conversation), std::nullopt) << "no window row";
        received.erase(std::find(received.begin(), received.end(), stored[index]->msg_id));
    }
    settle();
    EXPECT_EQ(messageIDs(database.readAllMessage(*conversation)), received);
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*conversation), count - 2);
    EXPECT_EQ(chats.unReadMsgCount.get(), count - 2);

    while (!readOlderPage(conversation).empty()) {
    }
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), received);
    restartWithDatabase();
    EXPECT_EQ(testing::tableWithPeer(chats), received);

    const auto gone = onlyListedChat();
    ASSERT_TRUE(gone);
    const std::string table = *QVDBManager::getMessageDBName(*gone);
    chats.removeConversation(gone);
    chats.removeMessage(*stored[1], gone);
    EXPECT_FALSE(database.dbStore()->getAllItemsCountFromTable(table)) << "no table made again";
}

// A chat read is read in its whole table: rows that left the window unread, and those read back
// since, are stored read too. So when its newer messages are deleted, the next start, which
// counts the newest rows' flags, finds the chat read.
TEST_F(ChatStorageTest, AChatReadStaysReadWhenItsNewerMessagesAreDeleted) {
    const int count = static_cast<int>(QVChatsManager::kMaxWindowMessages) + 50;
    receiveMessages(count);
    auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    ASSERT_GT(cursorOf(conversation), 20) << "more than a page left the window";
    chats.updateConversationMessageToRead(conversation);
    for (const auto& message : chats.getMessages(*conversation)) {
        if (!message->isTimeSeparator()) {
            chats.removeMessage(*message, conversation);
        }
    }
    restartWithDatabase();
    conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    EXPECT_FALSE(chats.getMessages(*conversation).empty());
    EXPECT_EQ(chats.getUnReadMsgCountInConversation(*conversation), 0);
    EXPECT_EQ(chats.unReadMsgCount.get(), 0);
}

// Random sequences of arrivals, older pages, rows shown read, deletions (in the window and past
// it) and reads of the whole chat: the chat counts unread what its table holds unread, a chat
// read holds no unread row, and the pages bring back the table's messages in order.
TEST_F(ChatStorageTest, RandomSequencesKeepTheCountAndTheTableAgreed) {
    std::mt19937 random(20240517);
    const auto below = [&](std::size_t bound) { return static_cast<std::size_t>(random() % bound); };
    int arrived = 0;
    const auto arrive = [&](std::size_t many) {
        for (std::size_t i = 0; i < many; ++i, ++arrived) {
            chats.receiveMessage(testing::receivedJson("R" + std::to_string(10000 + arrived),
                                                       wireTime(9 + arrived / 3600, arrived / 60 % 60, arrived % 60)));
        }
    };
    arrive(1);
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    const auto storedUnread = [&] {
        const auto stored = database.readAllMessage(*conversation);
        return std::count_if(stored.begin(), stored.end(), [](const auto& m) { return m->unRead.value_or(false); });
    };
    const auto someMessage = [&](const std::vector<std::shared_ptr<QVMessage>>& list) -> std::shared_ptr<QVMessage> {
        std::vector<std::shared_ptr<QVMessage>> messages;
        std::copy_if(list.begin(), list.end(), std::back_inserter(messages),
                     [](const auto& m) { return !m->isTimeSeparator(); });
        return messages.empty() ? nullptr : messages[below(messages.size())];
    };
    for (int step = 0; step < 30; ++step) {
        SCOPED_TRACE(step);
        switch (below(6)) {
            case 0:
                arrive(1 + below(20));
                break;
            case 1:
                // A flood: the window lets its oldest go.
                arrive(150 + below(150));
                break;
            case 2:
                readOlderPage(conversation);
                break;
            case 3:
                if (const auto shown = someMessage(chats.getMessages(*conversation))) {
                    chats.markMessageRead(shown, conversation);
                }
                break;
            case 4:
                if (const auto deleted = someMessage(database.readAllMessage(*conversation))) {
                    chats.removeMessage(*deleted, conversation);
                }
                break;
            default:
                chats.updateConversationMessageToRead(conversation);
                ASSERT_EQ(storedUnread(), 0);
                break;
        }
        ASSERT_EQ(chats.getUnReadMsgCountInConversation(*conversation), storedUnread());
    }
    while (!readOlderPage(conversation).empty()) {
    }
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), messageIDs(database.readAllMessage(*conversation)));
}

TEST(ChatSeparatorsTest, ASeparatorHeadsEachNewHourAndEveryGapOfTwoMinutes) {
    testing::TestWorld world;
    struct Case {
        std::vector<std::string> times;
        std::vector<std::string> shape;
    };
    const Case cases[] = {
        {{wireTime(10, 0), wireTime(10, 1), wireTime(10, 3), wireTime(11, 0)}, {"S", "0", "1", "S", "2", "S", "3"}},
        {{wireTime(10, 59), wireTime(11, 0)}, {"S", "0", "S", "1"}},
        {{wireTime(10, 58), wireTime(10, 59)}, {"S", "0", "1"}},
        {{wireTime(10, 50), wireTime(10, 53)}, {"S", "0", "S", "1"}},
        {{"2015-03-20T23:59:00Z", "2015-03-21T00:00:00Z"}, {"S", "0", "S", "1"}},
        {{wireTime(10, 0)}, {"S", "0"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<QVMessage>> list;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            list.push_back(sentMessage(std::to_string(i), c.times[i]));
        }
        QVDBManager::insertTimeMessage(list);
        EXPECT_EQ(windowShape(list), c.shape) << ::testing::PrintToString(c.times);
        if (!list.empty()) {
            EXPECT_EQ(list.front()->text, c.times.front()) << "a separator marks its message's time";
        }
    }
}

TEST_F(ChatStorageTest, OnlyAConversationIdOfTheClientsOwnFormNamesATable) {
    struct Case {
        std::string id;
        std::optional<std::string> table;
    };
    const Case cases[] = {
        {"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", "message_table_0F1E2D3C_4B5A_4978_8695_A4B3C2D1E0F9"},
        {"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9", std::nullopt},
        {"2A4F-77", std::nullopt},
        {"0F1E2D3C_4B5A_4978_8695_A4B3C2D1E0F9", std::nullopt},
        {"x\"; DROP TABLE conversation_table; --", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        QVConversation conversation;
        conversation.id = c.id;
        EXPECT_EQ(QVDBManager::getMessageDBName(conversation), c.table) << c.id;
    }

    // Two ids that SQLite would read as one table name keep their messages apart.
    QVConversation upper;
    upper.id = cases[0].id;
    upper.fromUser = testing::chatUser(kMe);
    QVConversation lower;
    lower.id = cases[1].id;
    lower.fromUser = testing::chatUser(kMe);
    database.insertMessage(*sentMessage("U", wireTime(9, 0)), upper);
    database.insertMessage(*sentMessage("L", wireTime(9, 0)), lower);
    EXPECT_EQ(messageIDs(database.readAllMessage(upper)), std::vector<std::string>{"U"});
    EXPECT_TRUE(database.readAllMessage(lower).empty());
    QVConversation underscored;
    underscored.id = cases[3].id;
    underscored.fromUser = testing::chatUser(kMe);
    database.insertMessage(*sentMessage("X", wireTime(9, 0)), underscored);
    EXPECT_EQ(messageIDs(database.readAllMessage(upper)), std::vector<std::string>{"U"})
        << "an id that spells another's table name gets none";
}

TEST_F(ChatStorageTest, OpeningMergesTwoRowsOfOneChatAndListsOnlyChatsWithMessages) {
    auto mine = storeChat(2, "A");  // opened by me, to the peer
    auto theirs = testing::chatWith(QVConversation::kSingleChat, kPeer, kMe);  // opened by the peer's message
    database.insertConversation(*theirs);
    database.insertMessage(*sentMessage("B0", wireTime(7, 0)), *theirs);
    database.insertMessage(*sentMessage("A1", wireTime(8, 5)), *theirs);
    auto empty = testing::chatWith(QVConversation::kGroupChat, kMe, testing::kGroup);
    database.insertConversation(*empty);

    restartWithDatabase();
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), (std::vector<std::string>{"B0", "A0", "A1"}));
    const auto store = database.dbStore();
    const std::string merged = conversation->id == mine->id ? theirs->id : mine->id;
    EXPECT_FALSE(store->getStringById(merged, QVDBManager::kConversationTable)) << "the merged row is gone";
    EXPECT_TRUE(store->getStringById(empty->id, QVDBManager::kConversationTable)) << "an empty chat keeps its row";
}

// Many rows of one chat (left by earlier versions) are merged at the opening with one read of
// each table and one rewrite of the chat's: each message is written once, not once for every
// row merged before it, and comes once, in time order.
TEST_F(ChatStorageTest, ManyRowsOfOneChatAreMergedWithOneRewriteOfItsTable) {
    constexpr int kRows = 20;
    constexpr int kEach = 50;
    std::vector<std::shared_ptr<QVConversation>> rows;
    database.dbStore()->dosomethingInTransaction([&] {
        for (int r = 0; r < kRows; ++r) {
            auto row = r % 2 ? testing::chatWith(QVConversation::kSingleChat, kPeer, kMe)
                             : testing::chatWith(QVConversation::kSingleChat, kMe, kPeer);
            database.insertConversation(*row);
            // Every row holds this one; the others interleave in time across the rows.
            database.insertMessage(*sentMessage("shared", wireTime(7, 0)), *row);
            for (int m = 0; m < kEach; ++m) {
                const int second = m * kRows + r;
                database.insertMessage(
                    *sentMessage("R" + std::to_string(r) + "M" + std::to_string(m), wireTime(8, second / 60, second % 60)),
                    *row);
            }
            rows.push_back(row);
        }
    });

    restartWithDatabase();
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->id, rows.back()->id) << "the newest row is kept";
    const std::vector<std::shared_ptr<QVMessage>> all = database.readAllMessage(*conversation);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kRows * kEach + 1));
    EXPECT_EQ(all.front()->msg_id, "shared");
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const auto& a, const auto& b) { return a->send_time < b->send_time; }));
    const auto store = database.dbStore();
    for (const auto& row : rows) {
        if (row->id != conversation->id) {
            EXPECT_FALSE(store->getStringById(row->id, QVDBManager::kConversationTable));
            EXPECT_FALSE(store->getAllItemsCountFromTable(*QVDBManager::getMessageDBName(*row)));
        }
    }
    // A rewrite gives each row a new row id: counted, they are the table's own rows and one
    // rewrite of all the messages.
    const std::string file = (world.context().home().documents() / "DataBase" / "1.db").string();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::int64_t rowIDs = 0;
    const std::string count = "SELECT max(rowid) FROM " + *QVDBManager::getMessageDBName(*conversation);
    sqlite3_exec(
        raw, count.c_str(),
        [](void* out, int, char** values, char**) {
            *static_cast<std::int64_t*>(out) = values[0] ? std::stoll(values[0]) : 0;
            return 0;
        },
        &rowIDs, nullptr);
    sqlite3_close(raw);
    EXPECT_LE(rowIDs, (kEach + 1) + (kRows * kEach + 1));
}

// Two stored rows naming one conversation id (a damaged store) list one chat: listed twice,
// the two would share one table.
TEST_F(ChatStorageTest, TwoRowsNamingOneConversationIdListOneChat) {
    auto stored = storeChat(2, "A");
    auto other = testing::chatWith(QVConversation::kSingleChat, kMe, kPeer + 1);
    other->id = stored->id;
    database.dbStore()->putString(toJsonText(*other), "another-row", QVDBManager::kConversationTable);

    restartWithDatabase();
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->id, stored->id);
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), (std::vector<std::string>{"A0", "A1"}));
}

// A chat removed while its screen is open is marked read as the screen goes: its messages'
// flags change, but its dropped table is not made again.
TEST_F(ChatStorageTest, MarkingARemovedChatReadLeavesItsTableDropped) {
    chats.receiveMessage(testing::receivedJson("unread", wireTime(9, 0)));
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    const std::string table = *QVDBManager::getMessageDBName(*conversation);
    chats.removeConversation(conversation);
    ASSERT_FALSE(database.dbStore()->getAllItemsCountFromTable(table));

    chats.updateConversationMessageToRead(conversation);
    EXPECT_FALSE(database.dbStore()->getAllItemsCountFromTable(table));
    EXPECT_FALSE(chats.onChatQueue([&] { return conversation->messages.back()->unRead.value_or(false); }));
}

TEST_F(ChatStorageTest, TheFirstOpeningPutsATableIntoTimeOrderAndKeepsRowsThatDoNotRead) {
    auto conversation = testing::chatWith(QVConversation::kSingleChat, kMe, kPeer);
    database.insertConversation(*conversation);
    auto unread = sentMessage("late", wireTime(12, 0));
    unread->incoming = true;
    unread->unRead = true;
    database.insertMessage(*unread, *conversation);
    database.insertMessage(*sentMessage("early", wireTime(9, 0)), *conversation);
    const std::string table = *QVDBManager::getMessageDBName(*conversation);
    database.dbStore()->putString("not a message", "broken", table);
    // A database written before its tables were kept in order.
    database.setDb_mirgrate_for_message_version_1(false);
    database.saveMessageMirgrate();

    restartWithDatabase();
    const auto listed = onlyListedChat();
    EXPECT_EQ(messageIDs(chats.getMessages(*listed)), (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(database.dbStore()->getStringById("broken", table), "not a message");
    EXPECT_TRUE(database.db_mirgrate_for_message_version_1());
    EXPECT_EQ(chats.unReadMsgCount.get(), 1) << "the red point shows what was unread before";
}

TEST_F(ChatStorageTest, OpeningTheDatabaseAgainKeepsTheHistoryOfAChatAlreadyListed) {
    storeChat(3);
    restartWithDatabase();
    database.initWithCurrentUserDB();
    const auto conversation = onlyListedChat();
    ASSERT_TRUE(conversation);
    EXPECT_EQ(messageIDs(chats.getMessages(*conversation)), ids(0, 2));
    EXPECT_EQ(database.readAllMessage(*conversation).size(), 3u);
}

TEST_F(ChatStorageTest, OnlyMyMessagesLeftSendingAreSentAgainAndEachOnce) {
    recordResends();
    auto conversation = testing::chatWith(QVConversation::kSingleChat, kMe, kPeer);
    database.insertConversation(*conversation);
    database.insertMessage(*sentMessage("older", wireTime(7, 0), QVMessage::kStateSending), *conversation);
    for (int i = 0; i < 20; ++i) {
        database.insertMessage(*sentMessage("M" + std::to_string(i), wireTime(8, i)), *conversation);
    }
    database.insertMessage(*sentMessage("sending", wireTime(9, 0), QVMessage::kStateSending), *conversation);
    database.insertMessage(*sentMessage("failed", wireTime(9, 1), QVMessage::kStateFailed), *conversation);
    auto crafted = sentMessage("crafted", wireTime(9, 2), QVMessage::kStateSending);
    crafted->incoming = true;
    database.insertMessage(*crafted, *conversation);

    restartWithDatabase();
    EXPECT_EQ(resent, std::vector<std::string>{"sending"});
    const auto listed = onlyListedChat();
    database.initWithCurrentUserDB();
    EXPECT_EQ(resent, std::vector<std::string>{"sending"}) << "not again in the same sign-in";

    readOlderPage(listed);
    EXPECT_EQ(resent, (std::vector<std::string>{"sending", "older"}));
    chats.leaveConversation(listed);
    readOlderPage(listed);
    EXPECT_EQ(resent, (std::vector<std::string>{"sending", "older"}));

    restartWithDatabase();
    EXPECT_EQ(resent, (std::vector<std::string>{"sending", "older", "sending"})) << "the next start sends it";
}

TEST_F(ChatStorageTest, OnlyMyMessagesLookTheirAlbumPicturesUp) {
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
    testing::writeFile(ALAssetsLibrary::albumFolder() / "own.jpg", testing::flatJPEG(8, 8));
    const std::string assetURL = *ALAssetsLibrary::assetURLForFileName("own.jpg");
    auto conversation = testing::chatWith(QVConversation::kSingleChat, kMe, kPeer);
    database.insertConversation(*conversation);
    for (const bool incoming : {false, true}) {
        auto message = sentMessage(incoming ? "theirs" : "mine", wireTime(9, incoming ? 5 : 0));
        message->incoming = incoming;
        message->content_type = QVMessage::kPictureContent;
        auto picture = std::make_shared<QVMediaFile>();
        picture->type = "0";
        picture->assetURL = assetURL;
        message->media_files = {picture};
        database.insertMessage(*message, *conversation);
    }

    restartWithDatabase();
    for (const auto& message : chats.getMessages(*onlyListedChat())) {
        if (!message->isTimeSeparator()) {
            EXPECT_EQ(message->getImage()->asset != nullptr, message->msg_id == "mine") << *message->msg_id;
        }
    }
}

}  // namespace
}  // namespace quelto
