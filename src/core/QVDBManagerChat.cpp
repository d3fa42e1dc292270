// The chat's rows: conversations in conversation_table, and each conversation's messages in a
// table of its own, read 20 rows at a time from a cursor. Time separators live only in the
// windows. Reordering and merging rewrite a table in one transaction, so a crash midway loses
// nothing, and leave rows that do not read as they are.

#include "core/QVDBManager.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVUtils.h"
#include "foundation/Log.h"
#include "foundation/NSUUID.h"

namespace quelto {

namespace {

constexpr std::int64_t kHistoryPageRows = 20;
constexpr std::int64_t kWholeTableSliceRows = 500;

// The message a row holds; null when it does not read.
std::shared_ptr<QVMessage> storedMessageOf(const LRSKeyValueItem& item) {
    const nlohmann::json& value = item.itemObject;
    if (!value.is_array() || value.empty() || !value.front().is_string()) {
        return nullptr;
    }
    return fromStoredJsonText<QVMessage>(value.front().get_ref<const std::string&>());
}

std::vector<std::shared_ptr<QVMessage>> storedMessagesOf(const std::vector<LRSKeyValueItem>& items) {
    std::vector<std::shared_ptr<QVMessage>> messages;
    messages.reserve(items.size());
    for (const LRSKeyValueItem& item : items) {
        if (auto message = storedMessageOf(item)) {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

// A message read back points at this run's files; only the device's own messages look their
// album pictures up again.
void pointMessageAtThisRun(QVMessage& message) {
    if (message.incoming == false) {
        message.retrieveAssetFromAssetURL();
    }
    message.retrieveNewImageLocalURL();
    message.retrieveNewAudioLocalURL();
}

std::vector<std::shared_ptr<QVMessage>> readMessagePage(LRSKeyValueStore& store, const std::string& table,
                                                        std::int64_t begin, std::int64_t end) {
    if (end < begin) {
        return {};
    }
    std::vector<std::shared_ptr<QVMessage>> page = storedMessagesOf(store.getLastItemsFromTable(table, begin, end));
    for (const auto& message : page) {
        pointMessageAtThisRun(*message);
    }
    return page;
}

// The display text of the time a separator marks; none for anything else.
std::optional<std::string> separatorDateText(const QVMessage& message) {
    if (!message.isTimeSeparator()) {
        return std::nullopt;
    }
    const std::optional<Date> date = IOS8601::dateFromISO8601(message.text);
    return date ? std::optional(QVUtils::getDateString(*date)) : std::nullopt;
}

// Whether the table holds a row under the message's id that reads as that message.
bool holdsMessage(LRSKeyValueStore& store, const std::string& table, const QVMessage& message) {
    const std::optional<std::string> text = store.getStringById(*message.msg_id, table);
    const auto stored = text ? fromStoredJsonText<QVMessage>(*text) : nullptr;
    return stored && stored->msg_id == message.msg_id;
}

// Rewrites the conversation's row when there is one.
void rewriteConversationRow(LRSKeyValueStore& store, const QVConversation& conversation) {
    store.updateObject(nlohmann::json::array({toJsonText(conversation)}), conversation.id, Date{},
                       QVDBManager::kConversationTable);
}

}  // namespace

std::optional<std::string> QVDBManager::getMessageDBName(const QVConversation& conversation) {
    // Only the client's own ids, in the one form it writes them, name a table: no other text
    // becomes SQL, and no two conversations share a table.
    const std::optional<NSUUID> uuid = NSUUID::fromString(conversation.id);
    if (!uuid || uuid->UUIDString() != conversation.id) {
        return std::nullopt;
    }
    std::string name = "message_table_" + conversation.id;
    std::replace(name.begin() + 14, name.end(), '-', '_');
    return name;
}

// --- Rows ---

void QVDBManager::insertConversation(const QVConversation& conversation) {
    putRow(kConversationTable, conversation.id, toJsonText(conversation));
}

void QVDBManager::updateConversation(const QVConversation& conversation) {
    if (auto store = dbStore()) {
        rewriteConversationRow(*store, conversation);
    }
}

void QVDBManager::updateConversations(const std::vector<std::shared_ptr<QVConversation>>& conversations) {
    if (auto store = dbStore()) {
        store->dosomethingInTransaction([&] {
            for (const auto& conversation : conversations) {
                rewriteConversationRow(*store, *conversation);
            }
        });
    }
}

void QVDBManager::removeConversation(const QVConversation& conversation) {
    deleteRow(kConversationTable, conversation.id);
    deleteMessageTable(conversation);
}

std::optional<QVDBManager::MessageTable> QVDBManager::openMessageTable(const QVConversation& conversation) {
    std::shared_ptr<LRSKeyValueStore> store = dbStore();
    std::optional<std::string> table = getMessageDBName(conversation);
    if (!store || !table) {
        return std::nullopt;
    }
    store->createTableWithName(*table);
    return MessageTable{std::move(store), std::move(*table)};
}

// Writes a message with `write` and the count in its conversation's row together.
void QVDBManager::writeMessage(const QVMessage& message, const QVConversation& conversation,
                               const std::function<void(LRSKeyValueStore&, const std::string&)>& write) {
    auto store = dbStore();
    const std::optional<std::string> table = getMessageDBName(conversation);
    if (!store || !table || !message.msg_id) {
        return;
    }
    store->dosomethingInTransaction([&] {
        store->createTableWithName(*table);
        write(*store, *table);
        rewriteConversationRow(*store, conversation);
    });
}

void QVDBManager::insertMessage(const QVMessage& message, const QVConversation& conversation) {
    writeMessage(message, conversation, [&](LRSKeyValueStore& store, const std::string& table) {
        store.putString(toJsonText(message), *message.msg_id, table);
    });
}

void QVDBManager::updateMessage(const QVMessage& message, const QVConversation& conversation) {
    writeMessage(message, conversation, [&](LRSKeyValueStore& store, const std::string& table) {
        store.updateObject(nlohmann::json::array({toJsonText(message)}), *message.msg_id, Date{}, table);
    });
}

namespace {

// Goes back from the table's end through the rows the conversation's window does not hold, each
// with its message (null when it does not read), while `visit` says to go on: in slices each
// twice the one before, each found from where the last ended, so the rows read are at most twice
// those gone through, in a few reads, and no row before them is stepped through. From the end,
// not from the cursor, since rows that do not read leave the cursor short of the window.
void visitRowsLeftWindow(LRSKeyValueStore& store, const std::string& table, const QVConversation& conversation,
                         const std::function<bool(const LRSKeyValueItem&, const std::shared_ptr<QVMessage>&)>& visit) {
    std::optional<std::int64_t> before;
    std::int64_t slice = std::max<std::int64_t>(static_cast<std::int64_t>(conversation.messages.size()), kHistoryPageRows);
    std::vector<std::int64_t> places;
    for (;;) {
        const std::vector<LRSKeyValueItem> items = store.getItemsBefore(table, before, slice, places);
        for (const LRSKeyValueItem& item : items) {
            const std::shared_ptr<QVMessage> stored = storedMessageOf(item);
            if (!(stored && conversation.messages.holds(stored->msg_id)) && !visit(item, stored)) {
                return;
            }
        }
        if (items.empty()) {
            return;
        }
        before = places.back();
        slice *= 2;
    }
}

bool isUnread(const std::shared_ptr<QVMessage>& stored) { return stored && stored->unRead.value_or(false); }

// Whether the row of `id` is one of the `counted` newest unread rows the window does not hold.
bool isCountedLeftUnread(LRSKeyValueStore& store, const std::string& table, const QVConversation& conversation,
                         const std::string& id, std::int64_t counted) {
    bool found = false;
    std::int64_t newer = 0;
    visitRowsLeftWindow(store, table, conversation, [&](const LRSKeyValueItem& item, const std::shared_ptr<QVMessage>& stored) {
        if (item.itemId == id) {
            found = isUnread(stored);
            return false;
        }
        newer += isUnread(stored) ? 1 : 0;
        return newer < counted;
    });
    return found;
}

// Writes read the `leftUnread` newest unread rows the conversation's window does not hold.
void markRowsLeftUnreadRead(LRSKeyValueStore& store, const std::string& table, const QVConversation& conversation,
                            std::int64_t leftUnread) {
    if (leftUnread <= 0) {
        return;
    }
    visitRowsLeftWindow(store, table, conversation, [&](const LRSKeyValueItem& item, const std::shared_ptr<QVMessage>& stored) {
        if (isUnread(stored)) {
            stored->unRead = false;
            store.updateObject(nlohmann::json::array({toJsonText(*stored)}), item.itemId, Date{}, table);
            --leftUnread;
        }
        return leftUnread > 0;
    });
}

void writeMessages(LRSKeyValueStore& store, const std::string& table, const std::vector<std::shared_ptr<QVMessage>>& messages) {
    for (const auto& message : messages) {
        if (message->msg_id) {
            store.updateObject(nlohmann::json::array({toJsonText(*message)}), *message->msg_id, Date{}, table);
        }
    }
}

}  // namespace

std::optional<QVDBManager::DeletedRow> QVDBManager::deleteMessage(const QVMessage& message,
                                                                   const QVConversation& conversation) {
    const std::optional<MessageTable> opened = message.msg_id ? openMessageTable(conversation) : std::nullopt;
    if (!opened) {
        return std::nullopt;
    }
    LRSKeyValueStore& store = *opened->store;
    const std::string& id = *message.msg_id;
    std::optional<DeletedRow> deleted;
    store.dosomethingInTransaction([&] {
        if (!store.hasItemWithId(id, opened->name)) {
            return;
        }
        const std::optional<std::string> text = store.getStringById(id, opened->name);
        const auto stored = text ? fromStoredJsonText<QVMessage>(*text) : nullptr;
        const bool unread = isUnread(stored);
        const std::int64_t counted = conversation.messages.unreadLeft();
        deleted = DeletedRow{unread, unread && counted > 0 && !conversation.messages.holds(id) &&
                                         isCountedLeftUnread(store, opened->name, conversation, id, counted)};
        store.deleteObjectById(id, opened->name);
    });
    return deleted;
}

void QVDBManager::markMessagesRead(const QVConversation& conversation,
                                   const std::vector<std::shared_ptr<QVMessage>>& nowRead, std::int64_t leftUnread) {
    const std::optional<MessageTable> opened = openMessageTable(conversation);
    if (!opened) {
        return;
    }
    LRSKeyValueStore& store = *opened->store;
    const std::string& table = opened->name;
    store.dosomethingInTransaction([&] {
        writeMessages(store, table, nowRead);
        markRowsLeftUnreadRead(store, table, conversation, leftUnread);
    });
}

bool QVDBManager::checkMessageExist(const QVMessage& message, const QVConversation& conversation) {
    const std::optional<MessageTable> opened = message.msg_id ? openMessageTable(conversation) : std::nullopt;
    return opened && holdsMessage(*opened->store, opened->name, message);
}

bool QVDBManager::insertMessageUnlessStored(const QVMessage& message, const QVConversation& conversation) {
    auto store = dbStore();
    const std::optional<std::string> table = getMessageDBName(conversation);
    if (!store || !table || !message.msg_id) {
        return true;
    }
    bool inserted = false;
    store->dosomethingInTransaction([&] {
        store->createTableWithName(*table);
        if (holdsMessage(*store, *table, message)) {
            return;
        }
        store->putString(toJsonText(message), *message.msg_id, *table);
        inserted = true;
    });
    return inserted;
}

bool QVDBManager::inOneTransaction(const std::function<void()>& work) {
    if (const auto store = dbStore()) {
        return store->dosomethingInTransaction(work);
    }
    // Nothing is open for its sign-in: its writes go nowhere, and fail nowhere.
    work();
    return true;
}

void QVDBManager::deleteMessageTable(const QVConversation& conversation) {
    auto store = dbStore();
    if (const std::optional<std::string> table = getMessageDBName(conversation); store && table) {
        store->deleteTable(*table);
    }
}

// --- History ---

void QVDBManager::readMessagesToConversation(QVConversation& conversation) {
    const std::optional<MessageTable> opened = openMessageTable(conversation);
    if (!opened) {
        return;
    }
    LRSKeyValueStore& store = *opened->store;
    const std::string& table = opened->name;
    const std::int64_t count = store.getAllItemsCountFromTable(table).value_or(0);
    if (count <= 0) {
        return;
    }
    const std::int64_t begin = std::max<std::int64_t>(count - kHistoryPageRows, 0);
    std::vector<std::shared_ptr<QVMessage>> page = readMessagePage(store, table, begin, count - 1);
    conversation.databaseCurCursor = begin;
    insertTimeMessage(page);
    conversation.messages.assign(std::move(page));
    conversation.newestMessage = conversation.messages.empty() ? nullptr : conversation.messages.back();
}

std::vector<std::shared_ptr<QVMessage>> QVDBManager::readPrePageMessageToConversation(QVConversation& conversation) {
    const std::optional<MessageTable> opened = openMessageTable(conversation);
    if (!opened) {
        return {};
    }
    LRSKeyValueStore& store = *opened->store;
    const std::string& table = opened->name;
    const std::int64_t cursor = conversation.databaseCurCursor;
    const std::int64_t begin = std::max<std::int64_t>(cursor - kHistoryPageRows, 0);
    std::vector<std::shared_ptr<QVMessage>> page = readMessagePage(store, table, begin, cursor - 1);
    conversation.databaseCurCursor = begin;
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    for (const auto& message : page) {
        chats.resendLeftSending(message, chats.getConversation(conversation));
    }
    insertTimeMessage(page);
    // The window starts with a separator; when one of the page shows the same date text, the
    // window's goes.
    QVChatWindow& window = conversation.messages;
    if (!window.empty()) {
        const std::optional<std::string> heading = separatorDateText(*window.front());
        const auto same = std::find_if(page.rbegin(), page.rend(), [&](const auto& entry) {
            const std::optional<std::string> text = separatorDateText(*entry);
            return text && text == heading;
        });
        if (heading && same != page.rend()) {
            window.erase(0, 1);
        }
    }
    // Unread rows no count held (they left before the chat was opened) are shown read: so they
    // are stored.
    writeMessages(store, table, window.prependOlder(page));
    return page;
}

void QVDBManager::leaveConversation(QVConversation& conversation) {
    const std::optional<MessageTable> opened = openMessageTable(conversation);
    if (!opened) {
        return;
    }
    LRSKeyValueStore& store = *opened->store;
    const std::string& table = opened->name;
    const std::int64_t count = store.getAllItemsCountFromTable(table).value_or(0);
    if (count <= kHistoryPageRows) {
        conversation.databaseCurCursor = 0;
        return;
    }
    // The newest 20 messages stay with their separators, and the cursor counts only what is
    // kept, so the next older page starts right before them.
    conversation.messages.trimTo(static_cast<std::size_t>(kHistoryPageRows));
    conversation.databaseCurCursor =
        std::max<std::int64_t>(count - static_cast<std::int64_t>(conversation.messages.messageCount()), 0);
}

std::vector<std::shared_ptr<QVMessage>> QVDBManager::readAllMessage(const QVConversation& conversation) {
    const std::optional<MessageTable> opened = openMessageTable(conversation);
    if (!opened) {
        return {};
    }
    LRSKeyValueStore& store = *opened->store;
    const std::string& table = opened->name;
    const std::int64_t count = store.getAllItemsCountFromTable(table).value_or(0);
    std::vector<std::shared_ptr<QVMessage>> all;
    for (std::int64_t begin = 0; begin < count; begin += kWholeTableSliceRows) {
        const std::int64_t end = std::min(begin + kWholeTableSliceRows, count) - 1;
        std::vector<std::shared_ptr<QVMessage>> slice =
            storedMessagesOf(store.getLastItemsFromTable(table, begin, end));
        all.insert(all.end(), slice.begin(), slice.end());
    }
    return all;
}

void QVDBManager::insertTimeMessage(std::vector<std::shared_ptr<QVMessage>>& messages) {
    std::vector<std::shared_ptr<QVMessage>> separated;
    separated.reserve(messages.size() * 2);
    std::optional<Date> previous;
    for (auto& message : messages) {
        // A time that does not read gets no separator and is compared with nothing.
        const std::optional<Date> date = message->sendDate();
        const bool first = separated.empty();
        if (date && (first || (previous && QVMessage::needsTimeSeparator(*previous, *date)))) {
            separated.push_back(QVMessage::generateTimeMessage(*date));
        }
        previous = date;
        separated.push_back(std::move(message));
    }
    messages = std::move(separated);
}

void QVDBManager::sortMessageArray(std::vector<std::shared_ptr<QVMessage>>& messages) {
    std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
        return a->send_time.value_or("") < b->send_time.value_or("");
    });
}

// --- Reordering and merging ---

namespace {

// Puts the messages back in this order: each put moves its row to the end.
void putMessagesInOrder(LRSKeyValueStore& store, const std::string& table,
                        const std::vector<std::shared_ptr<QVMessage>>& messages) {
    store.dosomethingInTransaction([&] {
        store.createTableWithName(table);
        for (const auto& message : messages) {
            if (message->msg_id) {
                store.putString(toJsonText(*message), *message->msg_id, table);
            }
        }
    });
}

}  // namespace

void QVDBManager::messageMirgrate(const QVConversation& conversation) {
    auto store = dbStore();
    const std::optional<std::string> table = getMessageDBName(conversation);
    if (!store || !table) {
        return;
    }
    debugLog("Mrigrate Begin");
    std::vector<std::shared_ptr<QVMessage>> messages = readAllMessage(conversation);
    if (!messages.empty()) {
        sortMessageArray(messages);
        putMessagesInOrder(*store, *table, messages);
    }
    debugLog("Mrigrate End");
}

void QVDBManager::conversationMigrate(const std::vector<std::shared_ptr<QVConversation>>& sources,
                                      const std::shared_ptr<QVConversation>& destination) {
    auto store = dbStore();
    const std::optional<std::string> table = getMessageDBName(*destination);
    if (!store || !table) {
        return;
    }
    debugLog("Conversation Mirgrate start");
    std::vector<std::shared_ptr<QVMessage>> merged = readAllMessage(*destination);
    std::unordered_set<std::string> known;
    for (const auto& message : merged) {
        if (message->msg_id) {
            known.insert(*message->msg_id);
        }
    }
    for (const auto& source : sources) {
        for (auto& message : readAllMessage(*source)) {
            if (message->msg_id && known.insert(*message->msg_id).second) {
                merged.push_back(std::move(message));
            }
        }
    }
    sortMessageArray(merged);
    putMessagesInOrder(*store, *table, merged);
    for (const auto& source : sources) {
        QVChatsManager::sharedInstance().removeConversation(source);
    }
    debugLog("Conversation Mirgrate stop");
}

namespace {

// The stored rows grouped by chat, each chat's newest row (stored last) first. A row naming an
// id an earlier row named is left out: two would share one table, and removing one would take
// the other's messages.
std::vector<std::vector<std::shared_ptr<QVConversation>>> rowsByChat(
    const std::vector<std::shared_ptr<QVConversation>>& rows) {
    std::vector<std::vector<std::shared_ptr<QVConversation>>> chats;
    std::unordered_set<std::string> ids;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!ids.insert((*row)->id).second) {
            debugLog("conversation row of an id listed already left out");
            continue;
        }
        const auto chat = std::find_if(chats.begin(), chats.end(), [&](const auto& chatRows) {
            return QVChatsManager::isSameChat(*chatRows.front(), **row);
        });
        if (chat == chats.end()) {
            chats.push_back({*row});
        } else {
            chat->push_back(*row);
        }
    }
    return chats;
}

}  // namespace

void QVDBManager::openChat(const std::vector<std::shared_ptr<QVConversation>>& rows) {
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // Listed already when the database is opened again: its row is that chat itself.
    std::shared_ptr<QVConversation> target = chats.getConversation(*rows.front());
    const bool listed = target != nullptr;
    if (!listed) {
        target = rows.front();
    }
    std::vector<std::shared_ptr<QVConversation>> sources;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(sources),
                 [&](const auto& row) { return row->id != target->id; });
    if (!sources.empty()) {
        conversationMigrate(sources, target);
    } else if (!listed && !db_mirgrate_for_message_version_1()) {
        messageMirgrate(*target);
    }
    target->messages.clear();
    readMessagesToConversation(*target);
    if (!target->messages.empty()) {
        chats.insertConversation(target);
    }
}

void QVDBManager::openConversations(const std::vector<std::shared_ptr<QVConversation>>& rows) {
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    const SignInSession reading;
    chats.onChatQueue([&] {
        // In the chat queue's turn, where a logout's clean of the list runs too: rows read
        // before a logout never join the next user's list.
        if (!reading.isCurrent("stored conversations hand-over")) {
            return;
        }
        for (const auto& chatRows : rowsByChat(rows)) {
            openChat(chatRows);
        }
        for (const auto& conversation : chats.getConversations()) {
            for (const auto& message : QVChatWindow::Entries(conversation->messages.entries())) {
                chats.resendLeftSending(message, conversation);
            }
        }
        chats.resetConversationOrder();
        chats.updateUnReadMessageCount();
        // What the push brought and a logout or a kill left unstored comes after the chats.
        chats.askInboxTake();
    });
    // Written once: every later start finds it set and writes nothing.
    if (!db_mirgrate_for_message_version_1()) {
        setDb_mirgrate_for_message_version_1(true);
        saveMessageMirgrate();
    }
}

}  // namespace quelto
