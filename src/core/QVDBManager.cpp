/*
 * Opens the signed-in user's database, loads its stored records into the managers that own them,
 * and turns later changes into row writes. The store, the inbox and the sign-in they belong to are
 * set and cleared together under storeMutex_; row operations get the store through dbStore(),
 * which compares the calling work's sign-in with that one. Opening creates the tables before
 * loadTables() reads them, and several reads pass their result to the main thread through
 * handOn(). Bulk posts and cached feed pages run on relationQueue_ instead, with the store
 * captured at the time of the call.
 */
#include "core/QVDBManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>

#include "activities/QVActivityRemindManager.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/QVPushInbox.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVGuideManager.h"
#include "core/QVPendingRows.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "home/HomePageManager.h"
#include "home/QVHomePageData.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishAtomRelation.h"
#include "publishing/QVPublishManager.h"
#include "publishing/QVPublishingQueue.h"

namespace quelto {

namespace {

// These texts are row ids in databases already on devices. Changing one makes the stored value
// read as missing.
constexpr const char* kUnreadRemindCountKey = "SET_KEY_UNREAD_REMIND_COUNT";
constexpr const char* kRecommendAccountCountKey = "SET_KEY_RECOMMEND_ACCOUNT_COUNT";
// The spelling is part of the stored data, so it has to stay as it is.
constexpr const char* kMessageMigrateKey = "DB_MIRGRATE_FOR_MESSAGE_VERSION";
// The newest push inbox sequence whose event has run.
constexpr const char* kPushEventsRunKey = "PUSH_EVENTS_RUN_THROUGH";

// Pairs a guide's flag bit with its settings row; reading at the opening and writing in
// updateGuideForUser() share the one table below.
struct GuideKey {
    std::uint64_t bit;
    const char* key;
};
// In the order the opening reads them back.
constexpr GuideKey kGuideKeys[] = {
    {QVGuideManager::kSelfHomePage, "SET_GUIDE_SELF_HOME_PAGE"},
    {QVGuideManager::kHomePagePublish, "SET_GUIDE_HOME_PAGE_PUBLISH"},
    {QVGuideManager::kPublishActivity, "SET_GUIDE_PUBLISH_ACTIVITY"},
    {QVGuideManager::kActivityShow, "SET_GUIDE_ACTIVITY_SHOW"},
};

// Compares the whole value, so two flags combined in one argument match no entry and give null, as
// an unknown bit does.
const char* guideKey(std::uint64_t bit) {
    for (const GuideKey& guide : kGuideKeys) {
        if (guide.bit == bit) {
            return guide.key;
        }
    }
    return nullptr;
}

// Pairs a counter's row with the setter that takes it, so that readPublishUpdateTable() can read
// the rows first and call the setters later on the main thread.
struct UpdateKey {
    const char* key;
    void (QVPublishAtomManger::*set)(std::int64_t);
};
// A counter missing from this list can still be written by updatePublishUpdateTable(), but the
// opening does not read it back.
constexpr UpdateKey kUpdateKeys[] = {
    {"PUBLISH_UPDATE_KEY_ACTIVITY", &QVPublishAtomManger::setActivityUpdateCount},
    {"PUBLISH_UPDATE_KEY_VOTE", &QVPublishAtomManger::setVoteUpdateCount},
    {"PUBLISH_UPDATE_KEY_BLOG", &QVPublishAtomManger::setBlogUpdateCount},
};

// The leading whole number of a stored text, 0 when there is none.
std::int64_t integerValue(const std::optional<std::string>& text) {
    // from_chars leaves this untouched when it fails, so text without digits and a number too
    // large for 64 bits both give 0. " 12abc" gives 12 and "abc" gives 0.
    std::int64_t value = 0;
    if (text) {
        std::string_view digits = *text;
        // from_chars does not skip leading white space by itself.
        while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front()))) {
            digits.remove_prefix(1);
        }
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    }
    return value;
}

// Only a leading non-zero number is true: "1" is true, while "0", a missing row and the word
// "true" are all false.
bool truthValue(const std::optional<std::string>& text) { return integerValue(text) != 0; }

// The form in which ids are written as row keys; idOfKey() accepts back exactly this form.
std::string idText(std::int64_t id) { return std::to_string(id); }

// The key is kept beside the model because a row may lie under another key than the id inside its
// text; readPublishTaskTable() needs both.
template <class Model>
struct StoredModel {
    std::string key;
    std::shared_ptr<Model> model;
};

// The models of a table with the keys of their rows. A row that does not build one is left in
// the table as it is, and logged.
template <class Model>
std::vector<StoredModel<Model>> readStoredModels(LRSKeyValueStore& store, const char* table) {
    std::vector<StoredModel<Model>> stored;
    store.forEachStringInTable(table, [&](const std::string& id, std::optional<std::string> text) {
        // A row without text is treated like one that does not parse, so one unreadable row does
        // not stop the rest of the table from loading.
        if (auto model = text ? fromStoredJsonText<Model>(*text) : nullptr) {
            stored.push_back({id, std::move(model)});
        } else {
            debugLog("row ", id, " of ", table, " does not read; left as it is");
        }
    });
    return stored;
}

// For tables whose owners need only the records: the row keys are dropped and the table's reading
// order is kept.
template <class Model>
std::vector<std::shared_ptr<Model>> readModels(LRSKeyValueStore& store, const char* table) {
    std::vector<StoredModel<Model>> stored = readStoredModels<Model>(store, table);
    std::vector<std::shared_ptr<Model>> models;
    models.reserve(stored.size());
    for (StoredModel<Model>& one : stored) {
        models.push_back(std::move(one.model));
    }
    return models;
}

// The id a row key names when it is written the way ids are written, else none.
std::optional<std::int64_t> idOfKey(const std::string& key) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    // All of the key must be used and must come out the same when written again: "12" gives 12,
    // while "12a", "012" and an empty key give none.
    if (error != std::errc() || end != key.data() + key.size() || std::to_string(id) != key) {
        return std::nullopt;
    }
    return id;
}

// One stored post is one row: each post whose row is kept under an id takes that id, so that
// it rewrites its own row; the posts that did so.
std::vector<std::shared_ptr<QVPublishAtom>> takeTheIdsOfTheirRows(const std::vector<StoredModel<QVPublishAtom>>& rows) {
    std::vector<std::shared_ptr<QVPublishAtom>> taken;
    for (const auto& row : rows) {
        if (const std::optional<std::int64_t> id = idOfKey(row.key)) {
            // The model is shared with `rows`, so the new id also shows there, where
            // readPublishTaskTable() compares it with the row's key afterwards.
            row.model->id = *id;
            taken.push_back(row.model);
        }
    }
    return taken;
}

// A post saved by an earlier run points at this run's album pictures and files.
void pointPostAtThisRun(const QVPublishAtom& atom) {
    atom.retrieveAssetFromOptionAssetURL();
    atom.retrieveAssetFromAssetURL();
    atom.retrieveNewLocalURLs();
}

// Newest `create_time` text first.
template <class Post, class AtomOf>
void sortNewestFirst(std::vector<Post>& posts, AtomOf atomOf) {
    // The times are compared as text. A post without one counts as empty and goes last, and the
    // stable sort keeps posts with equal times in their earlier order.
    std::stable_sort(posts.begin(), posts.end(), [&](const Post& a, const Post& b) {
        return atomOf(a).create_time.value_or("") > atomOf(b).create_time.value_or("");
    });
}

// Runs a load between its two log lines.
template <class Load>
void logged(const char* before, const char* after, Load load) {
    // A null `before` leaves out the opening line; the recommended accounts step uses this.
    if (before) {
        debugLog(before);
    }
    load();
    debugLog(after);
}

}  // namespace

// The queue lives as long as the manager and is not replaced at logout. Work waiting on it carries
// the store it was asked for, so it cannot write into the next user's database.
QVDBManager::QVDBManager() : relationQueue_(DispatchQueue::createSerial("com.quelto.db.relation")) {}

QVDBManager::~QVDBManager() = default;

QVDBManager& QVDBManager::sharedInstance() { return AppContext::current().shared<QVDBManager>(); }

std::optional<std::filesystem::path> QVDBManager::getUserDBPath(const QVUser& user) {
    const std::filesystem::path folder = AppContext::current().home().documents() / "DataBase";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error for a folder that already exists, so the usual later
    // opening passes here too.
    if (error || !std::filesystem::is_directory(folder)) {
        return std::nullopt;
    }
    // User 42 gets 42.db; initWithCurrentUserDB() derives the inbox file, 42.inbox, from this
    // path.
    return folder / (std::to_string(user.id) + ".db");
}

// Takes a pointer to the member wanted, so that the store and the inbox go through one and the
// same check. The result is a shared pointer of the caller's own, which keeps the object alive
// when a release drops the manager's.
template <class Opened>
std::shared_ptr<Opened> QVDBManager::forAskingSignIn(std::shared_ptr<Opened> QVDBManager::*opened,
                                                     const std::source_location& caller) const {
    const SignInSession asking;
    {
        std::lock_guard lock(storeMutex_);
        // While nothing is open, storeSession_ is empty and equals no session. The comparison and
        // the copy share the lock, so an opening or release cannot fall between them.
        if (storeSession_ == asking) {
            return this->*opened;
        }
        // Nothing is open for the sign-in that asks (signed out, or not opened yet).
        if (!store_ && !asking.hasEnded()) {
            return nullptr;
        }
    }
    // Reached when the asking sign-in has ended or when what is open belongs to another one. The
    // line is written after the lock is let go.
    writeLogLine("database refused: asked for by work of a sign-in that has ended", caller);
    return nullptr;
}

std::shared_ptr<LRSKeyValueStore> QVDBManager::dbStore(const std::source_location& caller) const {
    return forAskingSignIn(&QVDBManager::store_, caller);
}

std::shared_ptr<QVPushInbox> QVDBManager::pushInbox(const std::source_location& caller) const {
    return forAskingSignIn(&QVDBManager::inbox_, caller);
}

void QVDBManager::handOn(std::string_view what, std::function<void()> work) {
    // The session is taken here, on the reading thread, so this must be called by the work that
    // did the read: that sign-in decides whether `work` still runs.
    SignInSession().onMainThread(std::move(work), what);
}

void QVDBManager::initWithCurrentUserDB() {
    // A logout ends the sign-in before it releases the database, and the release takes this
    // lock: while the sign-in lasts under the lock, the user read is its user, and a store kept
    // is released by that logout.
    const SignInSession session;
    std::optional<std::filesystem::path> path;
    {
        std::lock_guard lock(storeMutex_);
        if (session.hasEnded()) {
            debugLog("database not opened: its sign-in has ended");
            return;
        }
        path = getUserDBPath(*GlobalData::sharedInstance().user());
    }
    // Without a folder for the file nothing is opened, and dbStore() has no store to give for this
    // sign-in.
    if (!path) {
        return;
    }
    debugLog(path->string());
    // The files are opened outside the lock, so other threads asking for a store are not held up
    // by it. The price is that a logout can come in meanwhile, which the second check below
    // catches.
    auto store = std::make_shared<LRSKeyValueStore>(*path);
    // Numbers the inbox hands out never name an event recorded as run.
    auto inbox = std::make_shared<QVPushInbox>(std::filesystem::path(*path).replace_extension(".inbox"),
                                               PushClient::kMaxPayloadBytes,
                                               integerValue(store->getStringById(kPushEventsRunKey, kSettingTable)));
    {
        std::lock_guard lock(storeMutex_);
        // A logout during the opening found no new store to release, so it is closed here and not
        // kept. Without this check it would stay open after its user has left.
        if (session.hasEnded()) {
            store->close();
            debugLog("database closed: its sign-in ended while it opened");
            return;
        }
        // The three change together under the lock; otherwise another thread could be given a
        // store checked against the wrong sign-in.
        store_ = store;
        inbox_ = inbox;
        storeSession_ = session;
    }
    if (!store->isOpen()) {
        debugLog("Init user database failed");
    }
    // Must come before loadTables(), which reads from these tables.
    createTables(*store);
    // Each user's database says for itself whether its messages were reordered.
    messageMigrated_.store(false);
    loadTables();
    debugLog("DBOperation OVER");
}

void QVDBManager::createTables(LRSKeyValueStore& store) {
    // Runs at every opening, not just the first. kPublishTable and kPublishRelationTable are
    // created here but have no step in loadTables(): their rows are read when asked for, by
    // getPublish(), getPublishes() and getReleation().
    for (const char* table : {kPublishTable, kFriendsTable, kOfficialAccountsTable, kGroupsTable,
                              kConversationTable, kSettingTable, kDraftTable, kApplicationTable,
                              kHomePageTable, kPublishRelationTable, kPublishTaskTable,
                              kPublishUpdateTable}) {
        store.createTableWithName(table);
    }
}

// Each step asks for the store anew instead of sharing one, so after a logout partway through, the
// remaining steps find none and hand nothing on, though their log lines still appear. The message
// flag is read ahead of the conversations.
void QVDBManager::loadTables() {
    logged("Friends DB load begin", "Friends DB load end", [this] { readFriends(); });
    logged("Official Accounts load begin", "Official Accounts load end",
           [this] { readOfficialAccounts(); });
    logged("Groups DB load begin", "Groups DB load end", [this] { readGroups(); });
    logged("Message Mirgrate load begin", "Message Mirgrate load end",
           [this] { readMessageMirgrate(); });
    logged("Conversation DB load begin", "Conversation DB load end",
           [this] { readConversations(); });
    logged("Setting DB load begin", "Setting DB load end", [this] {
        readSeettingsForUser();
        readGuideForUser();
    });
    logged(nullptr, "Recommed Account DB load end", [this] { readRecommendAccountForUser(); });
    logged("Draft DB load begin", "Draft DB load end", [this] { readDraft(); });
    logged("Application DB load begin", "Application DB load end", [this] { readApplication(); });
    logged("Home Page DB load begin", "Home Page DB load end",
           [this] { readHomePageActivityData(); });
    logged("Publish task DB load begin", "Publish task DB load end",
           [this] { readPublishTaskTable(); });
    logged("Publish update DB load begin", "Publish update DB load end",
           [this] { readPublishUpdateTable(); });
}

void QVDBManager::releaseCurrentUserDB() {
    std::shared_ptr<LRSKeyValueStore> store;
    {
        std::lock_guard lock(storeMutex_);
        // Taken out under the lock and closed after it, so that threads calling dbStore() do not
        // wait for the closing.
        store = std::exchange(store_, nullptr);
        // The push client of the sign-in may still commit to it until it has stopped.
        inbox_.reset();
        // With the session gone, dbStore() and pushInbox() match no caller until the next opening
        // sets a new one.
        storeSession_.reset();
    }
    if (store) {
        // Work that got the store earlier may still hold it, so the object can outlive this call;
        // closing it is what ends its use.
        store->close();
    }
    logFunctionAndLine();
}

void QVDBManager::readFriends() {
    if (auto store = dbStore()) {
        QVContactsManager::sharedInstance().importFriendsFromDB(readModels<QVFriend>(*store, kFriendsTable));
    }
}

void QVDBManager::readOfficialAccounts() {
    if (auto store = dbStore()) {
        QVContactsManager::sharedInstance().importOfficialAccountsFromDB(
            readModels<QVUser>(*store, kOfficialAccountsTable));
    }
}

void QVDBManager::readGroups() {
    auto store = dbStore();
    if (!store) {
        return;
    }
    std::vector<std::shared_ptr<QVGroup>> groups = readModels<QVGroup>(*store, kGroupsTable);
    for (const auto& group : groups) {
        // Counted anew from the stored member list, so the number shown agrees with the list even
        // if the row held another one.
        group->group_members_count.set(static_cast<std::int64_t>(group->group_members.count()));
    }
    // Oldest first, the reverse of drafts and outbox; a group without a time comes before all that
    // have one.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a->create_time.value_or("") < b->create_time.value_or("");
    });
    QVContactsManager::sharedInstance().importChatGroupFromDB(groups);
}

void QVDBManager::readMessageMirgrate() {
    // Without a stored row the flag keeps the false that the opening set just before. That reset
    // is needed, or the previous user's value would stay.
    if (std::optional<std::string> stored = readSetting(kMessageMigrateKey)) {
        messageMigrated_.store(truthValue(stored));
    }
}

void QVDBManager::readConversations() {
    if (auto store = dbStore()) {
        openConversations(readModels<QVConversation>(*store, kConversationTable));
    }
}

void QVDBManager::readSeettingsForUser() {
    // The row is read here, while the capture is built, and only the number goes to the main
    // thread. A missing row gives 0.
    handOn("stored unread alerts count", [count = integerValue(readSetting(kUnreadRemindCountKey))] {
        QVActivityRemindManager::sharedInstance().setUnReadAtomsCount(count);
    });
}

void QVDBManager::readGuideForUser() {
    std::vector<std::pair<std::uint64_t, bool>> guides;
    // All flags are read first and handed over as one piece of work, so the main thread does no
    // database reads for them and applies them in the table's order.
    for (const GuideKey& guide : kGuideKeys) {
        guides.emplace_back(guide.bit, truthValue(readSetting(guide.key)));
    }
    handOn("stored guides", [guides = std::move(guides)] {
        for (const auto& [bit, shown] : guides) {
            QVGuideManager::sharedInstance().updateGuide(bit, shown);
        }
    });
}

void QVDBManager::readRecommendAccountForUser() {
    const std::optional<std::string> stored = readSetting(kRecommendAccountCountKey);
    // A user without the row starts at 1, while a stored "0" stays 0. That is why the missing row
    // is told apart before integerValue(), which would give 0 for both.
    handOn("stored recommended accounts count", [count = stored ? integerValue(stored) : 1] {
        QVContactsManager::sharedInstance().setRecommendPublicAccountCount(count);
    });
}

void QVDBManager::readDraft() {
    auto store = dbStore();
    if (!store) {
        return;
    }
    std::vector<std::shared_ptr<QVPublishAtom>> drafts = readModels<QVPublishAtom>(*store, kDraftTable);
    // Done before the drafts reach their manager, which therefore receives them already pointing
    // at this run's files.
    for (const auto& draft : drafts) {
        pointPostAtThisRun(*draft);
    }
    sortNewestFirst(drafts, [](const auto& draft) -> const QVPublishAtom& { return *draft; });
    QVDraftManager::sharedInstance().importPublishAtomsFromDB(std::move(drafts));
}

void QVDBManager::readApplication() {
    if (auto store = dbStore()) {
        QVContactsManager::sharedInstance().importApplicationFromDB(
            readModels<QVGroupApply>(*store, kApplicationTable));
    }
}

void QVDBManager::readHomePageActivityData() {
    if (auto store = dbStore()) {
        for (auto& data : readModels<QVHomePageData>(*store, kHomePageTable)) {
            HomePageManager::sharedInstance().importAreaData(std::move(data));
        }
    }
}

void QVDBManager::readPublishTaskTable() {
    auto store = dbStore();
    if (!store) {
        return;
    }
    std::vector<StoredModel<QVPublishAtom>> unsent = readStoredModels<QVPublishAtom>(*store, kPublishTaskTable);
    // Only states 1 and 2 go back to the send queue. A post with another state, or none, is
    // dropped from this list, but its row is not deleted.
    std::erase_if(unsent, [](const auto& row) {
        const std::optional<std::int32_t> state = row.model->publishState.get();
        return state != 1 && state != 2;
    });
    debugLog("outbox: ", unsent.size(), " unsent posts read");
    sortNewestFirst(unsent, [](const auto& row) -> const QVPublishAtom& { return *row.model; });
    for (const auto& row : unsent) {
        // A post still being sent when the app ended is listed as failed: the user retries.
        row.model->publishState.set(2);
        // The album may keep this read waiting for a while.
        pointPostAtThisRun(*row.model);
    }
    // Sending starts on the main thread, and only while this sign-in lasts. If it ends first,
    // nothing is published and the rows wait for the user's next opening.
    handOn("stored outbox", [this, unsent = std::move(unsent)] {
        // Those ids are reserved for their posts, so no post handed in first rewrites another's row.
        QVPublishManager& sendQueue = QVPublishManager::sharedInstance();
        // Rows keyed "7" and "8" give their posts the ids 7 and 8, both reserved before the first
        // publish() below. A row whose key is not an id leaves its post's id alone and reserves
        // nothing.
        sendQueue.reserveIds(takeTheIdsOfTheirRows(unsent));
        // Oldest first; the rows stay until the send queue has sent or deleted the post.
        for (auto row = unsent.rbegin(); row != unsent.rend(); ++row) {
            sendQueue.publish(row->model);
            // Its row is written under its id now; the row it was read from goes if that was another.
            if (row->key != idText(row->model->id)) {
                // A row keyed "a1" whose post has id 5 is deleted here, as the post now lies under
                // "5". A row keyed "7" gave its post the id 7, so the keys agree and it stays.
                deleteRow(kPublishTaskTable, row->key);
            }
        }
    });
}

void QVDBManager::readPublishUpdateTable() {
    auto store = dbStore();
    if (!store) {
        return;
    }
    std::vector<std::pair<void (QVPublishAtomManger::*)(std::int64_t), std::int64_t>> counts;
    for (const UpdateKey& update : kUpdateKeys) {
        // A counter without a row is skipped, not set to 0, so its setter is not called and the
        // manager keeps the value it has.
        if (std::optional<std::string> stored = store->getStringById(update.key, kPublishUpdateTable)) {
            counts.emplace_back(update.set, integerValue(stored));
        }
    }
    handOn("stored new-post marks", [counts = std::move(counts)] {
        for (const auto& [set, count] : counts) {
            (QVPublishAtomManger::sharedInstance().*set)(count);
        }
    });
}

void QVDBManager::insertFriend(const QVFriend& record) {
    // A friend without an id becomes an empty row id, which putRow() ignores; removeFriend()
    // treats it the same way.
    putRow(kFriendsTable, record.id ? std::optional(idText(*record.id)) : std::nullopt,
           toJsonText(record));
}

void QVDBManager::removeFriend(const QVFriend& record) {
    deleteRow(kFriendsTable, record.id ? std::optional(idText(*record.id)) : std::nullopt);
}

void QVDBManager::insertOfficialAccount(const QVUser& account) {
    putRow(kOfficialAccountsTable, idText(account.id), toJsonText(account));
}

void QVDBManager::insertOfficialAccounts(const std::vector<std::shared_ptr<QVUser>>& accounts) {
    // The store is fetched once for the whole list, so the accounts cannot be split between two
    // databases.
    if (auto store = dbStore()) {
        store->dosomethingInTransaction([&] {
            for (const auto& account : accounts) {
                store->putString(toJsonText(*account), idText(account->id), kOfficialAccountsTable);
            }
        });
    }
}

void QVDBManager::removeOfficialAccount(const QVUser& account) {
    deleteRow(kOfficialAccountsTable, idText(account.id));
}

void QVDBManager::insertGroup(const QVGroup& group) {
    putRow(kGroupsTable, idText(group.id), toJsonText(group));
}

void QVDBManager::removeGroup(const QVGroup& group) { deleteRow(kGroupsTable, idText(group.id)); }

void QVDBManager::insertApply(const QVGroupApply& apply) {
    // The key is the id of the group applied to, not one of the application itself, so two
    // applications for one group share a row. Without a group nothing is stored.
    putRow(kApplicationTable, apply.group ? std::optional(idText(apply.group->id)) : std::nullopt,
           toJsonText(apply));
}

void QVDBManager::deleteApply(const QVGroupApply& apply) {
    deleteRow(kApplicationTable, apply.group ? std::optional(idText(apply.group->id)) : std::nullopt);
}

void QVDBManager::clearApplication() {
    if (auto store = dbStore()) {
        store->clearTable(kApplicationTable);
    }
}

// Stores the number the manager holds at this moment, so the manager has to be changed before this
// is called.
void QVDBManager::updateSettingsForUser() {
    putRow(kSettingTable, kUnreadRemindCountKey,
           std::to_string(QVActivityRemindManager::sharedInstance().unReadAtomsCount.get()));
}

void QVDBManager::updateRecommendAccountForUser() {
    putRow(kSettingTable, kRecommendAccountCountKey,
           std::to_string(QVContactsManager::sharedInstance().recommendPublicAccountCount.get()));
}

// A bit that is not in kGuideKeys has no row and is ignored.
void QVDBManager::updateGuideForUser(std::uint64_t bit, bool value) {
    const char* key = guideKey(bit);
    const char* text = value ? "1" : "0";
    // Every opening writes the four flags back; a row that already holds its text needs no
    // write, and a database left unwritten opens and closes much faster.
    if (key && readSetting(key) != text) {
        putRow(kSettingTable, key, text);
    }
}

// setDb_mirgrate_for_message_version_1() changes only the flag in memory; this call is what makes
// it last, so it has to come after.
void QVDBManager::saveMessageMirgrate() {
    putRow(kSettingTable, kMessageMigrateKey, messageMigrated_.load() ? "1" : "0");
}

// The common way for single rows. Without an open store for the calling sign-in the write is
// dropped and the caller is not told.
void QVDBManager::putRow(const char* table, const std::optional<std::string>& id,
                         const std::string& text) {
    if (!id) {
        return;
    }
    if (auto store = dbStore()) {
        store->putString(text, *id, table);
    }
}

// Ignores a missing id or store just as putRow() does, so a record that could not be stored can be
// removed without a check.
void QVDBManager::deleteRow(const char* table, const std::optional<std::string>& id) {
    if (!id) {
        return;
    }
    if (auto store = dbStore()) {
        store->deleteObjectById(*id, table);
    }
}

// Null has three possible causes the caller cannot tell apart: no open store, no such row, or text
// that does not build a post.
std::shared_ptr<QVPublishAtom> QVDBManager::getPublish(std::int64_t atomID) const {
    auto store = dbStore();
    const std::optional<std::string> text =
        store ? store->getStringById(idText(atomID), kPublishTable) : std::nullopt;
    return text ? fromStoredJsonText<QVPublishAtom>(*text) : nullptr;
}

void QVDBManager::insertPublish(const QVPublishAtom& atom) {
    putRow(kPublishTable, idText(atom.id), toJsonText(atom));
}

void QVDBManager::removePublish(std::int64_t atomID) { deleteRow(kPublishTable, idText(atomID)); }

void QVDBManager::getPublishes(std::vector<std::int64_t> ids, std::function<void(StoredPosts)> block) {
    // The store and the session are taken while the captures are built, on the calling thread.
    // Taken inside the work, they would be those of whichever moment the queue reached it.
    relationQueue_->async([store = dbStore(), session = SignInSession(), ids = std::move(ids),
                           block = std::move(block)] {
        StoredPosts stored;
        // Without a store the loop runs over an empty list, so `block` still gets its answer, an
        // empty map, as long as the sign-in lasts.
        for (const std::int64_t id : store ? ids : std::vector<std::int64_t>{}) {
            const std::optional<std::string> text = store->getStringById(idText(id), kPublishTable);
            // An id with no row, or with one that does not read, is left out of the map; the
            // caller finds the gaps by looking for its ids.
            if (auto atom = text ? fromStoredJsonText<QVPublishAtom>(*text) : nullptr) {
                stored.emplace(id, std::move(atom));
            }
        }
        // The closure is mutable so that the map can be moved into `block`; in a const one the
        // move would turn into a copy.
        session.onMainThread([stored = std::move(stored), block]() mutable { block(std::move(stored)); },
                             "stored posts of a page");
    });
}

void QVDBManager::insertPublishes(std::shared_ptr<QVPendingRows> rows) {
    relationQueue_->async([store = dbStore(), rows = std::move(rows)] {
        // Checked before take(), so without a store the waiting rows are not taken out of `rows`
        // and lost.
        if (!store) {
            return;
        }
        // Taken inside the transaction: a row the main thread writes on its own from now on
        // waits for the commit (see QVPendingRows).
        store->dosomethingInTransaction([&] {
            // Takes what is waiting when the queue gets here, not what was waiting at the time of
            // the call.
            for (const auto& [id, text] : rows->take()) {
                store->putString(text, idText(id), kPublishTable);
            }
        });
    });
}

// Asks only whether a row is there and builds no post from it, so a true answer does not promise
// that getPublish() returns one.
bool QVDBManager::isPublishAtomExist(std::int64_t atomID) const {
    auto store = dbStore();
    return store && store->getObjectById(idText(atomID), kPublishTable).has_value();
}

// readPublishTaskTable() relies on this key: it reads the post's id back from it at the next
// opening.
void QVDBManager::insertPublishTask(const QVPublishAtom& atom) {
    putRow(kPublishTaskTable, idText(atom.id), toJsonText(atom));
}

void QVDBManager::removePublishTask(std::int64_t atomID) {
    deleteRow(kPublishTaskTable, idText(atomID));
}

void QVDBManager::insertDraft(const QVPublishAtom& atom) {
    // A draft without a uuid has no row id, so putRow() leaves it unstored.
    putRow(kDraftTable, atom.uuid, toJsonText(atom));
}

void QVDBManager::updateDraft(const QVPublishAtom& atom) {
    auto store = dbStore();
    // The uuid is tested here because this write does not go through putRow(), which would add a
    // row that is not there yet.
    if (store && atom.uuid) {
        store->updateString(toJsonText(atom), *atom.uuid, kDraftTable);
    }
}

void QVDBManager::deleteDraft(const QVPublishAtom& atom) { deleteRow(kDraftTable, atom.uuid); }

void QVDBManager::cleanDraft() {
    if (auto store = dbStore()) {
        store->clearTable(kDraftTable);
    }
}

void QVDBManager::updateReleation(const std::string& key,
                                  const std::shared_ptr<QVPublishAtomRelation>& relation) {
    if (!relation) {
        return;
    }
    // The page as it is now; the caller may change it afterwards.
    relationQueue_->async([store = dbStore(), key, text = toJsonText(*relation)] {
        if (store) {
            store->putString(text, key, kPublishRelationTable);
        }
    });
}

void QVDBManager::updateReleation(const std::string& key, const QVPublishAtomRelation& head,
                                  std::vector<std::string> postTexts) {
    // The page's head is copied into the work, so the caller may change or drop its own at once.
    // Only the joining of the finished texts is left to the queue.
    relationQueue_->async([store = dbStore(), key, head, postTexts = std::move(postTexts)] {
        if (store) {
            store->putString(head.jsonTextWithPosts(postTexts), key, kPublishRelationTable);
        }
    });
}

namespace {

// A missing store gives null just as a missing or unreadable page does, so callers need only test
// the result.
std::shared_ptr<QVPublishAtomRelation> readRelation(const std::shared_ptr<LRSKeyValueStore>& store,
                                                    const std::string& key) {
    const std::optional<std::string> text =
        store ? store->getStringById(key, QVDBManager::kPublishRelationTable) : std::nullopt;
    return text ? fromStoredJsonText<QVPublishAtomRelation>(*text) : nullptr;
}

}  // namespace

void QVDBManager::getReleation(const std::string& key,
                               std::function<void(std::shared_ptr<QVPublishAtomRelation>)> block) {
    // Without a receiver there is no point in reading the page, so nothing is queued.
    if (!block) {
        return;
    }
    // The main queue is looked up on the calling thread and passed along by reference. `block` is
    // called with null too when there is no page, so the caller need not guard against a missing
    // answer.
    relationQueue_->async(
        [store = dbStore(), key, block = std::move(block), &main = DispatchQueue::main()] {
            main.async([relation = readRelation(store, key), block] { block(relation); });
        });
}

void QVDBManager::changeReleation(const std::string& key,
                                  std::function<void(QVPublishAtomRelation&)> change) {
    // Reading, changing and writing back are one piece of work on a serial queue, so no other page
    // update queued there can come between and be overwritten. `change` therefore runs on that
    // queue, not on the caller's thread.
    relationQueue_->async([store = dbStore(), key, change = std::move(change)] {
        if (auto relation = readRelation(store, key)) {
            change(*relation);
            // The store needs no test of its own: a relation that was read proves there is one.
            store->putString(toJsonText(*relation), key, kPublishRelationTable);
        }
    });
}

void QVDBManager::insertHomePageActivityData() {
    const std::shared_ptr<const QVHomePageData> data = HomePageManager::sharedInstance().getAreaData();
    if (!data) {
        return;
    }
    // Its posts are the shared ones, which change on the publishing queue: written there.
    const std::string text = onPublishingQueue([&] { return toJsonText(*data); });
    putRow(kHomePageTable, HomePageManager::kActivityDataKey, text);
}

// The key has to be one of those in kUpdateKeys to be read back at the next opening.
void QVDBManager::updatePublishUpdateTable(const std::string& key, std::int64_t value) {
    putRow(kPublishUpdateTable, key, std::to_string(value));
}

bool QVDBManager::recordPushEventRun(std::int64_t sequence) {
    // With 7 recorded, 7 and 5 are refused, and 8 is accepted and recorded. No row counts as 0, so
    // the first number accepted is 1. The read and the write below are two steps, which is why
    // calls must stay on one thread.
    if (integerValue(readSetting(kPushEventsRunKey)) >= sequence) {
        return false;
    }
    // Recorded before the caller learns that it may run the event, so an app that ends in between
    // does not run it again at the next start.
    putRow(kSettingTable, kPushEventsRunKey, std::to_string(sequence));
    return true;
}

// No store and no row both give none, and each caller picks its own meaning: 0, 1, or leaving the
// present value alone.
std::optional<std::string> QVDBManager::readSetting(const char* key) const {
    auto store = dbStore();
    return store ? store->getStringById(key, kSettingTable) : std::nullopt;
}

}  // namespace quelto
