#pragma once
// The signed-in user's database: Documents/DataBase/<user id>.db, opened after every sign-in
// and released at logout. Each row holds a one-element JSON array with the record's own JSON
// text (or a counter as text). Opening creates the tables and loads every one into its owner,
// in a fixed order.
//
// Row operations may come from any thread. After release they do nothing, also when another
// thread is inside a statement at that moment: each operation works on the store it found.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/SignInSession.h"

namespace quelto {

class DispatchQueue;
class LRSKeyValueStore;
class QVFriend;
class QVGroup;
class QVGroupApply;
class QVConversation;
class QVMessage;
class QVPendingRows;
class QVPublishAtom;
class QVPublishAtomRelation;
class QVPushInbox;
class QVUser;

class QVDBManager {
public:
    static constexpr const char* kPublishTable = "publish_table";
    static constexpr const char* kFriendsTable = "friends_table";
    static constexpr const char* kOfficialAccountsTable = "official_accounts_table";
    static constexpr const char* kGroupsTable = "groups_table";
    static constexpr const char* kConversationTable = "conversation_table";
    static constexpr const char* kSettingTable = "setting_table";
    static constexpr const char* kDraftTable = "draft_table";
    static constexpr const char* kApplicationTable = "application_table";
    static constexpr const char* kHomePageTable = "home_page_table";
    static constexpr const char* kPublishRelationTable = "publish_relation_table";
    static constexpr const char* kPublishTaskTable = "publish_task_table";
    static constexpr const char* kPublishUpdateTable = "publish_update_table";

    QVDBManager();
    ~QVDBManager();
    static QVDBManager& sharedInstance();

    // Documents/DataBase/<id>.db, making the folder; none when it cannot be made.
    static std::optional<std::filesystem::path> getUserDBPath(const QVUser& user);

    // Opens the signed-in user's database for the sign-in of the calling work (SignInSession):
    // nothing once that sign-in has ended, so a logout during its step leaves no database of
    // the last user (or of nobody) open.
    void initWithCurrentUserDB();
    void releaseCurrentUserDB();
    // The open store, for work of the sign-in it was opened for; null to any other work (that
    // of a sign-in that has ended, reading on after a logout and the next sign-in) and between
    // release and the next opening. A refusal to work of a sign-in that has ended is logged
    // as the caller's.
    std::shared_ptr<LRSKeyValueStore> dbStore(
        const std::source_location& caller = std::source_location::current()) const;
    // The user's push inbox (Documents/DataBase/<id>.inbox), opened and released with the
    // database and given on the same terms.
    std::shared_ptr<QVPushInbox> pushInbox(
        const std::source_location& caller = std::source_location::current()) const;

    void insertFriend(const QVFriend& record);
    void removeFriend(const QVFriend& record);
    void insertOfficialAccount(const QVUser& account);
    // Their rows, in one transaction.
    void insertOfficialAccounts(const std::vector<std::shared_ptr<QVUser>>& accounts);
    void removeOfficialAccount(const QVUser& account);
    void insertGroup(const QVGroup& group);
    void removeGroup(const QVGroup& group);
    void insertApply(const QVGroupApply& apply);
    void deleteApply(const QVGroupApply& apply);
    void clearApplication();
    void updateSettingsForUser();
    void updateRecommendAccountForUser();
    void updateGuideForUser(std::uint64_t bit, bool value);
    void saveMessageMirgrate();
    // Main thread, as a push event taken from the inbox runs: whether it runs the first time, its
    // sequence above the newest one recorded as run, which it becomes. The inbox numbers above
    // the recorded one whatever file it opens, so a number names one event.
    bool recordPushEventRun(std::int64_t sequence);

    // Posts, under their id.
    std::shared_ptr<QVPublishAtom> getPublish(std::int64_t atomID) const;
    void insertPublish(const QVPublishAtom& atom);
    void removePublish(std::int64_t atomID);
    bool isPublishAtomExist(std::int64_t atomID) const;
    // Posts in bulk, on the database's own serial queue (with the cached feed pages, in the
    // order asked) and on the database open at the time of the call: the stored copies of `ids`
    // that read, handed on to the main thread while the sign-in of the call lasts; and the rows waiting in `rows`, written in one
    // transaction.
    using StoredPosts = std::unordered_map<std::int64_t, std::shared_ptr<QVPublishAtom>>;
    void getPublishes(std::vector<std::int64_t> ids, std::function<void(StoredPosts)> block);
    void insertPublishes(std::shared_ptr<QVPendingRows> rows);
    // The outbox, under the post's id.
    void insertPublishTask(const QVPublishAtom& atom);
    void removePublishTask(std::int64_t atomID);
    // Drafts, under their uuid. updateDraft rewrites an existing row only, keeping its time.
    void insertDraft(const QVPublishAtom& atom);
    void updateDraft(const QVPublishAtom& atom);
    void deleteDraft(const QVPublishAtom& atom);
    void cleanDraft();
    // Cached feed pages. The work runs on the database's own serial queue in the order asked,
    // on the database open at the time of the call (none after its release); the caller goes
    // on at once and the read's answer comes on the main queue.
    void updateReleation(const std::string& key, const std::shared_ptr<QVPublishAtomRelation>& relation);
    // The same for a long list: the texts of its posts (toJsonText, in order), written a few at
    // a time beforehand, are put together with the page's other fields on that queue.
    void updateReleation(const std::string& key, const QVPublishAtomRelation& head,
                         std::vector<std::string> postTexts);
    void getReleation(const std::string& key,
                      std::function<void(std::shared_ptr<QVPublishAtomRelation>)> block);
    // Reads the page under `key`, changes it and writes it back; nothing when no page is stored
    // or its text does not read.
    void changeReleation(const std::string& key, std::function<void(QVPublishAtomRelation&)> change);
    // The home tab's areas as they are now (HomePageManager::getAreaData()), replacing the
    // stored copy; nothing while there are none.
    void insertHomePageActivityData();
    // The new-posts flags.
    void updatePublishUpdateTable(const std::string& key, std::int64_t value);

    // Chats (QVDBManagerChat.cpp): a row per conversation in conversation_table and a message
    // table per conversation, its rows in message order. The chat manager calls these on its
    // chat queue, where a conversation's window and cursor change. A conversation whose id is
    // not of UUID form has no message table: nothing is stored or read for it.
    static std::optional<std::string> getMessageDBName(const QVConversation& conversation);
    void insertConversation(const QVConversation& conversation);
    void updateConversation(const QVConversation& conversation);
    // Their rows, in one transaction.
    void updateConversations(const std::vector<std::shared_ptr<QVConversation>>& conversations);
    void removeConversation(const QVConversation& conversation);
    void insertMessage(const QVMessage& message, const QVConversation& conversation);
    void updateMessage(const QVMessage& message, const QVConversation& conversation);
    // Deletes the message's row, found by its msg_id: none when there was no such row, else
    // whether the row held the message unread, and whether it was one of the unread rows that
    // left the conversation's window and still count (the newest `unreadLeft()` of them).
    struct DeletedRow {
        bool unread = false;
        bool countedLeft = false;
    };
    std::optional<DeletedRow> deleteMessage(const QVMessage& message, const QVConversation& conversation);
    // The chat read, in one transaction, writing only what was unread: `nowRead`, the window's
    // messages just marked read, as the window holds them; and the `leftUnread` rows that left
    // the window unread, which are the newest unread rows it does not hold (it lets its oldest
    // go first), looked for back from the table's end until all are found and written with
    // their flag cleared. With none left unread, no row is read.
    void markMessagesRead(const QVConversation& conversation, const std::vector<std::shared_ptr<QVMessage>>& nowRead,
                          std::int64_t leftUnread);
    bool checkMessageExist(const QVMessage& message, const QVConversation& conversation);
    // The check and the message's row in one transaction, the conversation's row left to the
    // caller: false, writing nothing, when the table holds the message already. A conversation
    // without a table or an open database has nothing stored: true.
    bool insertMessageUnlessStored(const QVMessage& message, const QVConversation& conversation);
    void deleteMessageTable(const QVConversation& conversation);
    // Runs `work`, whose chat writes go in one transaction: a batch of received messages is
    // checked and stored with one commit. Without an open database it just runs.
    // False when it did not commit (none of its writes took effect).
    bool inOneTransaction(const std::function<void()>& work);
    // The newest page into the window; the page before the cursor in front of it (returned,
    // separators included); the cursor back to the newest page when the chat is left.
    void readMessagesToConversation(QVConversation& conversation);
    std::vector<std::shared_ptr<QVMessage>> readPrePageMessageToConversation(QVConversation& conversation);
    void leaveConversation(QVConversation& conversation);
    std::vector<std::shared_ptr<QVMessage>> readAllMessage(const QVConversation& conversation);
    // Time separators before the first message and every message that starts a new hour or
    // comes two or more minutes after the one before; messages sorted by send time.
    static void insertTimeMessage(std::vector<std::shared_ptr<QVMessage>>& messages);
    static void sortMessageArray(std::vector<std::shared_ptr<QVMessage>>& messages);

    bool db_mirgrate_for_message_version_1() const { return messageMigrated_.load(); }
    void setDb_mirgrate_for_message_version_1(bool migrated) { messageMigrated_.store(migrated); }

private:
    // The user's store with a conversation's message table made ready.
    struct MessageTable {
        std::shared_ptr<LRSKeyValueStore> store;
        std::string name;
    };
    // None without a store or when the conversation's id cannot name a table.
    std::optional<MessageTable> openMessageTable(const QVConversation& conversation);
    void writeMessage(const QVMessage& message, const QVConversation& conversation,
                      const std::function<void(LRSKeyValueStore&, const std::string&)>& write);
    void createTables(LRSKeyValueStore& store);
    void loadTables();

    void readFriends();
    void readOfficialAccounts();
    void readGroups();
    void readMessageMirgrate();
    void readConversations();
    void readSeettingsForUser();
    void readGuideForUser();
    void readRecommendAccountForUser();
    void readDraft();
    void readApplication();
    void readHomePageActivityData();
    void readPublishTaskTable();
    void readPublishUpdateTable();
    // The conversation step of the opening, on the chat queue, with the stored rows.
    void openConversations(const std::vector<std::shared_ptr<QVConversation>>& rows);
    // One chat's rows, the newest first: merged into one (the chat already listed, else the
    // newest row) and listed when it holds messages.
    void openChat(const std::vector<std::shared_ptr<QVConversation>>& rows);
    void messageMirgrate(const QVConversation& conversation);
    // The sources' messages into the destination's table, each once and in time order, with
    // one read of every table and one rewrite of the destination's; the sources then go.
    void conversationMigrate(const std::vector<std::shared_ptr<QVConversation>>& sources,
                             const std::shared_ptr<QVConversation>& destination);

    // Writes `text` as a one-element array under `id`; nothing without an id.
    void putRow(const char* table, const std::optional<std::string>& id, const std::string& text);
    void deleteRow(const char* table, const std::optional<std::string>& id);
    std::optional<std::string> readSetting(const char* key) const;
    // Hands what a read took from the store to its manager on the main thread, where a logout
    // runs, while the sign-in of the reading work lasts: a read held across a logout and the
    // next sign-in hands nothing to the next user.
    static void handOn(std::string_view what, std::function<void()> work);

    // What was opened for the sign-in of the asking work; null to any other.
    template <class Opened>
    std::shared_ptr<Opened> forAskingSignIn(std::shared_ptr<Opened> QVDBManager::*opened,
                                            const std::source_location& caller) const;

    mutable std::mutex storeMutex_;
    std::shared_ptr<LRSKeyValueStore> store_;
    std::shared_ptr<QVPushInbox> inbox_;
    std::optional<SignInSession> storeSession_;  // the sign-in store_ and inbox_ were opened for
    std::atomic<bool> messageMigrated_{false};
    std::shared_ptr<DispatchQueue> relationQueue_;
};

}  // namespace quelto
