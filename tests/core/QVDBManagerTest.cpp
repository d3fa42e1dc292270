/*
 * Tests the database kept for each user: the file, tables and first rows an opening makes, and
 * what it loads back into the contacts, guides and reminders. The usual course is to sign in,
 * write through QVDBManager, release the store, sign in again and look at the shared managers.
 * Those managers outlive a sign-in, so several tests check that one user's values do not show up
 * for the next. A store serves the sign-in it was opened for; tests of that rule keep a
 * SignInSession past the logout and make later calls under it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "activities/QVActivityRemindManager.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "core/QVGuideManager.h"
#include "core/SignInSession.h"
#include "foundation/AppHome.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/CrashReporter.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

// The tests share the one manager through `db`. Signing in through the helper replaces the current
// user and opens that user's file, and a test that needs the store closed first has to release it
// itself.
class QVDBManagerTest : public testing::WorldTest {
protected:
    QVDBManager& db = QVDBManager::sharedInstance();

    // The user is set before the opening because the manager opens the file of whoever is current.
    // GlobalData's `logined` is left alone, so tests about the life of a sign-in switch it
    // themselves.
    void signInAs(std::int64_t userID) {
        auto user = std::make_shared<QVUser>();
        user->id = userID;
        GlobalData::sharedInstance().setUser(user);
        db.initWithCurrentUserDB();
    }

    // For user 42 this is DataBase/42.db in the documents folder of the test's home.
    std::filesystem::path dbFile(std::int64_t userID) {
        return world.context().home().documents() / "DataBase" / (std::to_string(userID) + ".db");
    }

    // Whether the log has a refusal of a call made from `caller`: work that the first sign-in's
    // opening started may be refused on its own, whenever it comes to ask.
    static bool refusedFrom(std::string_view caller) {
        // Both texts must stand in the same line; a refusal logged for another caller does not
        // count.
        return std::ranges::any_of(CrashReporter::sharedInstance().recentLines(), [&](const std::string& line) {
            return line.find(caller) != std::string::npos && line.find("database refused") != std::string::npos;
        });
    }

    // Needs an open database, as dbStore() is null after a release. A missing row gives nullopt,
    // which differs from a stored "0".
    std::optional<std::string> setting(const char* key) {
        return db.dbStore()->getStringById(key, QVDBManager::kSettingTable);
    }

    // Friend record `id` of the user `userID`.
    static QVFriend friendRecord(std::int64_t id, std::int64_t userID) {
        QVFriend record;
        record.id = id;
        record.friend_info = std::make_shared<QVUser>();
        record.friend_info->id = userID;
        return record;
    }

    // Only the member list is filled, with `members` blank entries; the member count is not set
    // here.
    static std::shared_ptr<QVGroup> group(std::int64_t id, const char* created, int members) {
        auto group = std::make_shared<QVGroup>();
        group->id = id;
        group->create_time = created;
        for (int i = 0; i < members; ++i) {
            group->group_members.addObject(std::make_shared<QVGroupMember>());
        }
        return group;
    }

    // An application badge for the group `groupID`, with one alert.
    static QVGroupApply application(std::int64_t groupID) {
        QVGroupApply apply;
        apply.group = group(groupID, "", 0);
        apply.alertCount = 1;
        return apply;
    }
};

TEST_F(QVDBManagerTest, FirstOpeningCreatesTheFileTablesAndFirstRows) {
    signInAs(42);
    ASSERT_TRUE(std::filesystem::exists(dbFile(42)));
    auto store = db.dbStore();
    for (const char* table :
         {"publish_table", "friends_table", "official_accounts_table", "groups_table",
          "conversation_table", "setting_table", "draft_table", "application_table",
          "home_page_table", "publish_relation_table", "publish_task_table", "publish_update_table"}) {
        // The count is an optional. An empty table counts 0 and still has a value, so this tells a
        // table that exists from one that does not.
        EXPECT_TRUE(store->getAllItemsCountFromTable(table).has_value()) << table;
    }
    // These are the values of a user who has stored nothing yet: one recommended account, no
    // unread activities and each guide flag at "0".
    EXPECT_EQ(QVContactsManager::sharedInstance().recommendPublicAccountCount.get(), 1);
    EXPECT_EQ(QVActivityRemindManager::sharedInstance().unReadAtomsCount.get(), 0);
    for (const char* key : {"SET_GUIDE_HOME_PAGE_PUBLISH", "SET_GUIDE_SELF_HOME_PAGE",
                            "SET_GUIDE_PUBLISH_ACTIVITY", "SET_GUIDE_ACTIVITY_SHOW"}) {
        EXPECT_EQ(setting(key), "0") << key;
    }
    EXPECT_TRUE(world.logContains("$ Friends DB load begin"));
    EXPECT_TRUE(world.logContains("$ Recommed Account DB load end"));
    EXPECT_TRUE(world.logContains("$ DBOperation OVER"));
}

TEST_F(QVDBManagerTest, RowsComeBackIntoTheirOwnersAtTheNextOpening) {
    signInAs(42);
    auto record = std::make_shared<QVFriend>();
    record->id = 7;
    record->friend_info = std::make_shared<QVUser>();
    record->friend_info->id = 1007;
    db.insertFriend(*record);
    QVFriend noId;
    db.insertFriend(noId);  // nothing to key it by: not stored
    auto account = std::make_shared<QVUser>();
    account->id = 9000000001;
    account->role = 1;
    db.insertOfficialAccount(*account);
    // The order of insertion (3, 1, 2), of ids (1, 2, 3) and of creation times (1, 3, 2) all
    // differ, so the order checked after reopening can only come from the times.
    db.insertGroup(*group(3, "2015-03-20T10:00:00Z", 2));
    db.insertGroup(*group(1, "2015-03-20T09:00:00Z", 1));
    db.insertGroup(*group(2, "2015-03-21T08:00:00Z", 0));
    db.updateGuideForUser(QVGuideManager::kPublishActivity, true);
    db.updateGuideForUser(16, true);
    // Put straight into the store, so the vote count of 1 seen later must have been read from this
    // row by the opening.
    db.dbStore()->putString("1", "PUBLISH_UPDATE_KEY_VOTE", QVDBManager::kPublishUpdateTable);
    // The unread count goes from 0 to 1 here and the recommended count from 1 to 0 below. Both end
    // up different from what a first opening gives, so defaults loaded by mistake would show.
    QVActivityRemindManager::sharedInstance().setUnReadAtomsCount(1);
    db.updateSettingsForUser();
    QVContactsManager::sharedInstance().setRecommendPublicAccountCount(0);
    db.updateRecommendAccountForUser();
    // The same user signs in again next, so the checks below see what was written to the file and
    // read back.
    db.releaseCurrentUserDB();

    signInAs(42);
    auto& contacts = QVContactsManager::sharedInstance();
    ASSERT_EQ(contacts.friends().size(), 1u);
    EXPECT_EQ(contacts.friends()[0]->friend_info->id, 1007);
    ASSERT_EQ(contacts.getOfficialAccounts().size(), 1u);
    EXPECT_EQ(contacts.getOfficialAccounts()[0]->id, 9000000001);
    std::vector<std::int64_t> groupOrder;
    std::vector<std::int64_t> memberCounts;
    for (const auto& cached : contacts.chatGroups()) {
        groupOrder.push_back(cached->id);
        // A missing count becomes -1, which keeps it apart from group 2's real count of 0.
        memberCounts.push_back(cached->group_members_count.get().value_or(-1));
    }
    EXPECT_EQ(groupOrder, (std::vector<std::int64_t>{1, 3, 2}));
    EXPECT_EQ(memberCounts, (std::vector<std::int64_t>{1, 2, 0}));
    EXPECT_TRUE(QVGuideManager::sharedInstance().isGuide(QVGuideManager::kPublishActivity));
    // Bit 16 wrote nothing; the opening marked the message tables ordered.
    EXPECT_EQ(db.dbStore()->getAllItemsCountFromTable(QVDBManager::kSettingTable), 7);
    EXPECT_EQ(QVActivityRemindManager::sharedInstance().unReadAtomsCount.get(), 1);
    EXPECT_EQ(contacts.recommendPublicAccountCount.get(), 0);
    EXPECT_EQ(QVPublishAtomManger::sharedInstance().voteUpdateCount.get(), 1);
}

TEST_F(QVDBManagerTest, ApplicationsSurviveAClearAndComeBack) {
    signInAs(42);
    db.insertApply(application(5));
    // Takes application 5 away but must leave the table usable, since application 6 is written
    // right after it.
    db.clearApplication();
    db.insertApply(application(6));
    db.releaseCurrentUserDB();

    signInAs(42);
    const auto applications = QVContactsManager::sharedInstance().getPendingApplications();
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_EQ(applications[0]->group->id, 6);
    EXPECT_EQ(QVContactsManager::sharedInstance().pendingApplicationCount.get(), 1);
}

TEST_F(QVDBManagerTest, EachUserHasAFileAndTheMigrationFlagOfTheirOwn) {
    signInAs(42);
    // The flag lives in the shared manager as well as in user 42's file. If it stayed set in
    // memory for user 43, the messages below would be taken as already ordered.
    db.setDb_mirgrate_for_message_version_1(true);
    db.saveMessageMirgrate();
    QVFriend record;
    record.id = 1;
    db.insertFriend(record);
    db.releaseCurrentUserDB();

    // User 43's file from an earlier version: a chat whose messages are out of time order.
    QVConversation chat;
    chat.fromUser = std::make_shared<QVUser>();
    chat.fromUser->id = 43;
    chat.toUserOrGroup = 8;
    {
        // `earlier` is destroyed at the end of this block, before signInAs opens the same file
        // through the manager.
        std::filesystem::create_directories(dbFile(43).parent_path());
        LRSKeyValueStore earlier(dbFile(43));
        earlier.createTableWithName(QVDBManager::kConversationTable);
        earlier.putString(toJsonText(chat), chat.id, QVDBManager::kConversationTable);
        // The name is an optional and is used unchecked; the chat was given both its user and its
        // other side above.
        const std::string table = *QVDBManager::getMessageDBName(chat);
        earlier.createTableWithName(table);
        // The later message is stored first, so reading the rows in the order they were put would
        // give "late", "early".
        earlier.putString(R"({"msg_id":"late","send_time":"2015-03-20T12:00:00Z"})", "late", table);
        earlier.putString(R"({"msg_id":"early","send_time":"2015-03-20T09:00:00Z"})", "early", table);
    }

    signInAs(43);
    EXPECT_TRUE(std::filesystem::exists(dbFile(42)));
    EXPECT_TRUE(std::filesystem::exists(dbFile(43)));
    std::vector<std::string> order;
    for (const auto& message : db.readAllMessage(chat)) {
        order.push_back(message->msg_id.value_or(""));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late"})) << "the last user's flag said nothing of these";
    EXPECT_EQ(db.dbStore()->getAllItemsCountFromTable(QVDBManager::kFriendsTable), 0);
    db.releaseCurrentUserDB();

    signInAs(42);
    EXPECT_TRUE(db.db_mirgrate_for_message_version_1());
}

// A sign-in's step opens the database later, on another thread, as work of its sign-in; a
// logout in between ends that sign-in, releases the database and resets the user.
TEST_F(QVDBManagerTest, AnOpeningForASignInThatHasEndedOpensNothing) {
    GlobalData& global = GlobalData::sharedInstance();
    auto user = std::make_shared<QVUser>();
    user->id = 42;
    global.setUser(user);
    global.logined.set(true);
    // Taken while the sign-in is active, so it keeps standing for that sign-in after `logined`
    // changes below.
    const SignInSession step;
    global.logined.set(false);
    db.releaseCurrentUserDB();
    auto nobody = std::make_shared<QVUser>();
    // The id -1 stands for nobody signed in. An opening that went only by the current user would
    // make a file named -1.db.
    nobody->id = -1;
    global.setUser(nobody);

    {
        // Makes the opening count as work of the ended sign-in although it runs on the test's own
        // thread.
        const SignInSession::Scope scope(step);
        db.initWithCurrentUserDB();
    }
    EXPECT_EQ(db.dbStore(), nullptr);
    // An opening by the current user would leave the first file, and one by the step's user the
    // second; neither may appear.
    EXPECT_FALSE(std::filesystem::exists(dbFile(-1)));
    EXPECT_FALSE(std::filesystem::exists(dbFile(42)));

    // The next sign-in's own step opens its database.
    global.setUser(user);
    global.logined.set(true);
    db.initWithCurrentUserDB();
    ASSERT_NE(db.dbStore(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dbFile(42)));
}

// Work of a sign-in that reads on after its logout and the next sign-in (a start-up's load
// held across both) finds no store: the one open is the next user's. Each refusal says so in
// the log, as the caller's.
TEST_F(QVDBManagerTest, TheStoreServesOnlyTheSignInItWasOpenedFor) {
    GlobalData& global = GlobalData::sharedInstance();
    // The helper does not touch `logined`, so it is switched on here and off again below. That
    // makes two separate sign-ins, and `first` belongs to the earlier one.
    global.logined.set(true);
    signInAs(42);
    const SignInSession first;
    global.logined.set(false);
    db.releaseCurrentUserDB();
    global.logined.set(true);
    signInAs(77);
    db.insertFriend(friendRecord(7, 1007));

    // The end of the class name that GoogleTest generates for this test, followed by the text that
    // the log puts before a line number.
    constexpr const char* kThisTest = "TheStoreServesOnlyTheSignInItWasOpenedFor_Test::TestBody line";
    ASSERT_NE(db.dbStore(), nullptr);
    // Checked first, so that the refusal found below must come from the call made under the old
    // sign-in.
    EXPECT_FALSE(refusedFrom(kThisTest));
    {
        const SignInSession::Scope scope(first);
        EXPECT_EQ(db.dbStore(), nullptr);
        EXPECT_TRUE(refusedFrom(kThisTest));
        // Were these two calls let through, they would act on user 77's file, adding row 8 and
        // deleting row 7. The checks after the block find one row, and it is row 7.
        db.insertFriend(friendRecord(8, 1008));
        db.removeFriend(friendRecord(7, 1007));
    }
    // A refused write or removal is logged under the helper that asked for the store, not under
    // insertFriend or removeFriend.
    EXPECT_TRUE(refusedFrom("QVDBManager::putRow line"));
    EXPECT_TRUE(refusedFrom("QVDBManager::deleteRow line"));
    EXPECT_TRUE(world.logContains("$ database refused: asked for by work of a sign-in that has ended"));
    // Outside the scope the test's calls belong to the current sign-in again, so the store is
    // there.
    EXPECT_EQ(db.dbStore()->getAllItemsCountFromTable(QVDBManager::kFriendsTable), 1);
    EXPECT_TRUE(db.dbStore()->getStringById("7", QVDBManager::kFriendsTable).has_value());
}

TEST_F(QVDBManagerTest, OpeningAnotherUsersDatabaseShowsNoneOfTheFirstUsersRecords) {
    signInAs(42);
    db.insertFriend(friendRecord(7, 1007));
    QVUser account;
    account.id = 9000000001;
    db.insertOfficialAccount(account);
    db.insertGroup(*group(3, "2015-03-20T10:00:00Z", 2));
    db.insertApply(application(5));
    db.releaseCurrentUserDB();
    signInAs(42);
    auto& contacts = QVContactsManager::sharedInstance();
    // Shows that user 42's records really are in memory. Without this the empty lists after the
    // switch would prove nothing.
    ASSERT_EQ(contacts.friends().size(), 1u);

    // No logout in between: the second opening still starts from the new user's rows only.
    signInAs(43);
    EXPECT_TRUE(contacts.friends().empty());
    EXPECT_TRUE(contacts.getOfficialAccounts().empty());
    EXPECT_TRUE(contacts.chatGroups().empty());
    EXPECT_TRUE(contacts.getPendingApplications().empty());
    // The counts are values of their own beside the lists, so they are checked separately for
    // leftovers.
    EXPECT_EQ(contacts.friendCount.get(), 0);
    EXPECT_EQ(contacts.officialAccountsCount.get(), 0);
    EXPECT_EQ(contacts.groupsCount.get(), 0);
    EXPECT_EQ(contacts.pendingApplicationCount.get(), 0);

    // Nor does opening the same user's database twice list a record twice.
    signInAs(42);
    EXPECT_EQ(contacts.friends().size(), 1u);
    EXPECT_EQ(contacts.chatGroups().size(), 1u);
}

TEST_F(QVDBManagerTest, TextThatIsNotUTF8IsStoredWithReplacementCharacters) {
    signInAs(42);
    QVFriend record = friendRecord(7, 1007);
    // The byte 0x80 can only continue a UTF-8 sequence and nothing starts one here, so the text is
    // invalid. The escape ends before the z, which is no hexadecimal digit.
    record.friend_info->nickname = "a\x80z";
    db.insertFriend(record);
    db.releaseCurrentUserDB();

    signInAs(42);
    const auto friends = QVContactsManager::sharedInstance().friends();
    ASSERT_EQ(friends.size(), 1u);
    // U+FFFD stands in for the single bad byte, and the letters on both sides survive.
    EXPECT_EQ(friends[0]->friend_info->nickname, "a\uFFFDz");
}

TEST_F(QVDBManagerTest, AfterReleaseWritesAreLostQuietlyEvenWhileOtherThreadsWrite) {
    signInAs(42);
    std::atomic<bool> stop{false};
    std::vector<std::jthread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            QVFriend record;
            for (std::int64_t i = 0; !stop; ++i) {
                // Each thread has a hundred ids of its own: thread 2 in step 105 writes 1205. The
                // ids run from 1000 to 1399, so the writers never touch id 1, which is tested at
                // the end.
                record.id = 1000 + t * 100 + i % 100;
                db.insertFriend(record);
            }
        });
    }
    for (int round = 0; round < 10; ++round) {  // the store is swapped while they write
        // Between this release and the next opening the writers find no store, and their
        // insertions must return without harm.
        db.releaseCurrentUserDB();
        signInAs(42);
    }
    db.releaseCurrentUserDB();
    // Has to come before the clear below. Destroying a std::jthread joins it, and the writers look
    // only at this flag, so the join would otherwise never end.
    stop = true;
    writers.clear();
    EXPECT_EQ(db.dbStore(), nullptr);

    QVFriend late;
    late.id = 1;
    db.insertFriend(late);
    db.updateGuideForUser(QVGuideManager::kActivityShow, true);

    // The manager has no store now, so the file is opened directly to see what reached it.
    LRSKeyValueStore check(dbFile(42));
    EXPECT_EQ(check.getStringById("1", QVDBManager::kFriendsTable), std::nullopt);
    // Still the value from the opening: the guide update made after the release was dropped and
    // not kept for later.
    EXPECT_EQ(check.getStringById("SET_GUIDE_ACTIVITY_SHOW", QVDBManager::kSettingTable), "0");
}

TEST_F(QVDBManagerTest, GuideBitsAreStoredPerUser) {
    signInAs(42);
    auto& guides = QVGuideManager::sharedInstance();
    guides.updateGuide(QVGuideManager::kHomePagePublish, true);
    guides.updateGuide(QVGuideManager::kPublishActivity, true);
    // 3 is both bits together, 1 for the home page and 2 for publishing an activity.
    EXPECT_TRUE(guides.isGuide(3));
    guides.updateGuide(QVGuideManager::kPublishActivity, false);
    // Clearing bit 2 leaves the other one alone: 3 becomes 1.
    EXPECT_EQ(guides.guide_value(), 1);
    EXPECT_EQ(setting("SET_GUIDE_PUBLISH_ACTIVITY"), "0");
    db.releaseCurrentUserDB();
    // With the value in memory cleared, what the next sign-ins show has to come from the files: 0
    // for user 43 and 1 for user 42.
    guides.clean();

    signInAs(43);
    EXPECT_EQ(guides.guide_value(), 0);
    db.releaseCurrentUserDB();
    guides.clean();
    signInAs(42);
    EXPECT_EQ(guides.guide_value(), 1);
}

TEST_F(QVDBManagerTest, AnOpeningRewritesOnlyTheGuideFlagsNotStoredAsItsOwn) {
    // One guide flag: what is put in its row before the reopening, what the row must hold after
    // it, and whether the opening had to write it again. A stored "2" counts as set and is written
    // back as "1"; nullopt ends as "0".
    struct Case {
        const char* key;
        std::optional<std::string> stored;
        const char* written;
        bool rewritten;
    };
    const Case cases[] = {
        {"SET_GUIDE_SELF_HOME_PAGE", "1", "1", false},
        {"SET_GUIDE_HOME_PAGE_PUBLISH", "0", "0", false},
        {"SET_GUIDE_PUBLISH_ACTIVITY", "2", "1", true},
        {"SET_GUIDE_ACTIVITY_SHOW", std::nullopt, "0", true},
    };
    signInAs(42);
    auto store = db.dbStore();
    for (const Case& c : cases) {
        // The first opening stored a "0" under each of these keys, so that row goes before the
        // case's own value is put.
        store->deleteObjectById(c.key, QVDBManager::kSettingTable);
        store->putString(c.stored, c.key, QVDBManager::kSettingTable);
    }
    // The test's clock has not moved since the rows were put, so this is their creation time.
    // After the hour added below, a row that the opening writes carries a different one.
    const Date before = world.clock().now();
    db.releaseCurrentUserDB();
    world.clock().advance(std::chrono::hours{1});

    signInAs(42);
    for (const Case& c : cases) {
        const std::optional<LRSKeyValueItem> row =
            db.dbStore()->getLRSKeyValueItemById(c.key, QVDBManager::kSettingTable);
        ASSERT_TRUE(row) << c.key;
        // A string is stored as a JSON array with one element, so "1" is kept as ["1"].
        EXPECT_EQ(row->itemObject, nlohmann::json::array({c.written})) << c.key;
        EXPECT_EQ(row->createdTime != before, c.rewritten) << c.key;
    }
    // One bit comes from the "1" that was left as it was, the other from the "2" that was
    // rewritten.
    EXPECT_EQ(QVGuideManager::sharedInstance().guide_value(),
              static_cast<std::int64_t>(QVGuideManager::kSelfHomePage | QVGuideManager::kPublishActivity));
}

}  // namespace
}  // namespace quelto
