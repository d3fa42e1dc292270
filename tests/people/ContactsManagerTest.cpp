/*
 * Drives the contacts manager through direct calls, routed server answers and concurrent threads,
 * then compares its lists, counters, database rows and broadcasts. The fixture supplies the
 * manager, the fake server and helpers that build records or read a stored row. A test routes an
 * answer before it sends the request and waits for the completion before it checks anything. The
 * manager and the database outlive a single step, so tests that loop over cases empty the lists
 * first. Record ids and user ids differ throughout, because some rules match the record and others
 * the person.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/LRSKeyValueItem.h"
#include "core/RestRequest.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "people/FriendSortSection.h"
#include "people/PeopleRestTest.h"
#include "services/Reachability.h"
#include "support/AllocatedBytes.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// Turns sections into titles with displayed names, so a whole section list can be compared, and
// printed, in one expectation.
testing::DescribedSections describe(const QVContactsManager::FriendSections& sections) {
    return testing::describeSections(sections, [](QVFriend& record) { return record.getFriendDisplayName(); });
}

// A character with several readings must take the one it has as a surname, or the friend would
// land under the wrong letter. The notes beside the names give the reading that would mislead.
TEST(FriendSectionTitleTest, SurnamesTakeTheirNameReading) {
    // The last names show the fallback: a digit, an empty or missing name, an emoji and a leading
    // space lead to "#". The space is not trimmed, so " Bob" is not under B, while Å counts as A.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"曾小明", "Z"},  // commonly ceng
        {"单田芳", "S"},  // commonly dan
        {"解放", "X"},    // commonly jie
        {"仇英", "Q"},    // commonly chou
        {"区志坚", "O"},  // commonly qu
        {"长孙无忌", "Z"},  // 长 alone reads chang
        {"万俟", "M"},    // 万 alone reads wan
        {"张三", "Z"},     {"apple", "A"}, {"Ångström", "A"}, {"3M", "#"},
        {"", "#"},        {std::nullopt, "#"}, {"😀", "#"}, {" Bob", "#"},
    };
    for (const auto& [name, title] : cases) {
        EXPECT_EQ(friendSectionTitle(name), title) << name.value_or("(none)");
    }
}

using ContactsManagerTest = testing::PeopleRestTest;

TEST_F(ContactsManagerTest, MergeWalksFromTheEndAndMergesInPlace) {
    // friendRecord takes the record id first and the user id second. The batch is walked from its
    // end, so 9 is added before 7.
    contacts.addFriendsAtom({friendRecord(7, 1007, "A"), friendRecord(9, 1009, "B")});
    EXPECT_EQ(recordIDs(contacts.friends()), (std::vector<std::int64_t>{9, 7}));
    EXPECT_EQ(contacts.friendCount.get(), 2);

    // Both the record and the user inside it are held here, since other code may hold either one;
    // a merge must write into them and not swap them for the new objects.
    const auto cached = contacts.getFriendByID(1007);
    const auto cachedUser = cached->friend_info;
    // From the end again: 8 is new and goes to the end of the list, then 7 is found and updated
    // where it stands, which gives 9, 7, 8.
    contacts.addFriendsAtom({friendRecord(7, 1007, "A2"), friendRecord(8, 1008, "C")});
    EXPECT_EQ(recordIDs(contacts.friends()), (std::vector<std::int64_t>{9, 7, 8}));
    EXPECT_EQ(contacts.getFriendByID(1007), cached);
    EXPECT_EQ(cached->friend_info, cachedUser);
    EXPECT_EQ(cachedUser->nickname, "A2");
    // The row has to follow the merge, or the next sign-in would bring the old nickname back.
    const auto stored = row(QVDBManager::kFriendsTable, 7);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find("A2"), std::string::npos);
    EXPECT_EQ(contacts.friendCount.get(), 3);
}

// The list passed to cleanFriends holds the friends to keep. An empty one therefore means that
// nobody is left and must not be taken as nothing to do.
TEST_F(ContactsManagerTest, PruneWithAnEmptyListRemovesEveryFriendAndRow) {
    contacts.addFriendsAtom({friendRecord(7, 1007), friendRecord(9, 1009)});
    contacts.cleanFriends({friendRecord(9, 1009)});
    EXPECT_EQ(recordIDs(contacts.friends()), (std::vector<std::int64_t>{9}));
    EXPECT_FALSE(row(QVDBManager::kFriendsTable, 7));

    contacts.cleanFriends({});
    EXPECT_TRUE(contacts.friends().empty());
    EXPECT_FALSE(row(QVDBManager::kFriendsTable, 9));
}

TEST_F(ContactsManagerTest, SectionsByPinyinWithHashLastAndAliasFirst) {
    // The nickname alone would put this friend under Z; the alias puts him under B.
    auto aliased = friendRecord(5, 1005, "曾");
    aliased->alias = "bob";
    // Merged from the end, so the list order is the reverse of this.
    contacts.addFriendsAtom({friendRecord(1, 1001, "3M"), friendRecord(2, 1002, "张三"), aliased,
                             friendRecord(3, 1003, "apple"), friendRecord(4, 1004, "曾小明")});
    EXPECT_EQ(describe(*contacts.getSortFriends()),
              (testing::DescribedSections{{"A", {"apple"}}, {"B", {"bob"}}, {"Z", {"曾小明", "张三"}}, {"#", {"3M"}}}));

    // A published section list stays as it was; a rebuild publishes a new one.
    const auto before = contacts.getSortFriends();
    // A fresh record with the same ids is enough for the deletion; it need not be the listed
    // object.
    contacts.deleteFriend(friendRecord(1, 1001));
    // The old list still ends with "#" after its one friend was deleted, so a reader holding it is
    // not disturbed. The new list has no "#" section, because a section without friends is left
    // out.
    EXPECT_EQ(before->back().sectionTitle, "#");
    EXPECT_EQ(contacts.getSortFriends()->back().sectionTitle, "Z");
}

TEST_F(ContactsManagerTest, DeleteRemovesTheOneToOneChatEvenWithoutARecord) {
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    // Both peers get a chat, but only 1007 will have a friend record.
    for (std::int64_t peer : {1007, 1009}) {
        auto conversation = std::make_shared<QVConversation>();
        conversation->type = 0;
        conversation->fromUser = user(kSignedInUser);
        conversation->toUserOrGroup = peer;
        chats.insertConversation(conversation);
    }
    contacts.addFriendsAtom({friendRecord(7, 1007)});

    contacts.deleteFriend(friendRecord(7, 1007));
    EXPECT_TRUE(contacts.friends().empty());
    EXPECT_FALSE(row(QVDBManager::kFriendsTable, 7));
    EXPECT_EQ(contacts.friendCount.get(), 0);
    // No friend with these ids is listed, so the chat has to be found by the user in the record
    // passed in. Stopping early for an unknown friend would leave it behind.
    contacts.deleteFriend(friendRecord(9, 1009));
    EXPECT_TRUE(chats.getConversations().empty());
}

// A friendship ended elsewhere and begun again lists the person once, whatever reaches the list
// first: the new record (an approval, a push, a whole list) takes the old one's place and row,
// and the old one's end, late, leaves the new one.
TEST_F(ContactsManagerTest, APersonIsListedOnceWhateverOrderTheirRecordsArriveIn) {
    // The renewed friendship has record id 41 but the same user 1007, so adding it has to look for
    // the person and not only for the record id.
    const auto renewed = [&] { contacts.insertFriend(friendRecord(41, 1007, "A")); };
    // The end names the old record 7. If it arrives after the renewal and were matched by user id,
    // it would remove the new friendship.
    const auto oldOneEnded = [&] { contacts.deleteFriend(friendRecord(7, 1007, "A")); };
    const auto inAList = [&] { contacts.addFriendsAtom({friendRecord(9, 1009, "B"), friendRecord(41, 1007, "A")}); };
    const std::pair<const char*, std::vector<std::function<void()>>> cases[] = {
        {"the new record", {renewed}},
        {"the new record, then the old one's end", {renewed, oldOneEnded}},
        {"the old one's end, then the new record", {oldOneEnded, renewed}},
        {"the new record in a whole list", {inAList}},
        {"the new record twice", {renewed, inAList, renewed}},
    };
    for (const auto& [name, events] : cases) {
        SCOPED_TRACE(name);
        contacts.clean();
        // clean() empties the memory but leaves the rows, so row 41 of the case before has to be
        // removed here; otherwise the last check could pass on a leftover.
        QVDBManager::sharedInstance().removeFriend(*friendRecord(41, 1007));
        // Each case begins with the old friendship listed and stored.
        contacts.addFriendsAtom({friendRecord(7, 1007, "A")});
        for (const auto& event : events) {
            event();
        }
        // The ids are collected by person, so the old and the new record would both show up if
        // they stood side by side.
        std::vector<std::int64_t> listed;
        for (const auto& record : contacts.friends()) {
            if (record->friend_info->id == 1007) {
                listed.push_back(record->id.value_or(0));
            }
        }
        EXPECT_EQ(listed, std::vector<std::int64_t>{41});
        // Compared with the list's size and not with 1, since the whole-list cases add a second
        // person.
        EXPECT_EQ(contacts.friendCount.get(), static_cast<std::int64_t>(contacts.friends().size()));
        EXPECT_FALSE(row(QVDBManager::kFriendsTable, 7));
        EXPECT_TRUE(row(QVDBManager::kFriendsTable, 41));
    }
}

TEST_F(ContactsManagerTest, AProfileChangeReachesTheFriendAndTheChatsThenBroadcasts) {
    contacts.addFriendsAtom({friendRecord(7, 1007, "old")});
    auto conversation = std::make_shared<QVConversation>();
    conversation->type = 0;
    conversation->fromUser = user(1007, "old");
    QVChatsManager::sharedInstance().insertConversation(conversation);
    std::vector<std::string> seen;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        "_FRIEND_INFO_UPDATE_MSG_", [&](const Notification&) {
            // Reads the friend from inside the observer, so "new" appears only if the record was
            // updated before the broadcast went out.
            seen.push_back(contacts.getFriendByID(1007)->friend_info->nickname.value_or(""));
        });

    contacts.updateFriendInfoByUser(user(1007, "new"));
    EXPECT_EQ(seen, std::vector<std::string>{"new"});
    // The chat holds its own user object for this person, which has to be brought up to date apart
    // from the friend's.
    EXPECT_EQ(conversation->fromUser->nickname, "new");
    EXPECT_NE(row(QVDBManager::kFriendsTable, 7)->find("new"), std::string::npos);

    // A stranger's change is still announced.
    contacts.updateFriendInfoByUser(user(2000, "x"));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ContactsManagerTest, TheFriendListAnswerPrunesThenMergesBeforeTheCompletion) {
    // Against this list the answer lacks 1, renames 2 and adds 3, so one answer exercises removal,
    // merging and adding.
    contacts.addFriendsAtom({friendRecord(1, 1001, "gone"), friendRecord(2, 1002, "old")});
    const auto kept = contacts.getFriendByID(1002);
    server.route("GET", "/friend/?status=0&page_size=100000",
                 FakeResponse::json(envelope({friendJson(2, 1002, "new"), friendJson(3, 1003, "c")})));
    // The ids are copied inside the completion. Reading the list only after the wait could not
    // show that it was already finished when the caller was told.
    std::vector<std::int64_t> idsAtCompletion;
    bool done = false;
    contacts.requestFriendsFromServer([&](bool success) {
        EXPECT_TRUE(success);
        idsAtCompletion = recordIDs(contacts.friends());
        done = true;
    });
    waitFor([&] { return done; });
    EXPECT_EQ(idsAtCompletion, (std::vector<std::int64_t>{2, 3}));
    // The kept friend is still the same object: the answer prunes what it lacks and merges the
    // rest, instead of building the list anew.
    EXPECT_EQ(contacts.getFriendByID(1002), kept);
    EXPECT_EQ(kept->friend_info->nickname, "new");
    EXPECT_FALSE(row(QVDBManager::kFriendsTable, 1));
    EXPECT_EQ(contacts.friendCount.get(), 2);
}

TEST_F(ContactsManagerTest, RequestMergeOrderAndIncomingBeforeOutgoing) {
    const auto x = friendRecord(11, 1011, "X", 1);
    const auto y = friendRecord(12, 1012, "Y", 1);
    // With true each request is put at the front. Walked from the end, Y goes in first and X
    // before it, which keeps the batch's order 11, 12. With false they are appended in that walk,
    // giving 12, 11.
    contacts.addPendingFriendsAtom({x, y}, true);
    EXPECT_EQ(recordIDs(contacts.getPendingFriends()), (std::vector<std::int64_t>{11, 12}));
    contacts.clean();
    contacts.addPendingFriendsAtom({x, y}, false);
    EXPECT_EQ(recordIDs(contacts.getPendingFriends()), (std::vector<std::int64_t>{12, 11}));

    // An outgoing request put first still stands after the incoming ones; the same record
    // arriving again is merged, not added.
    contacts.addPendingFriendsAtom({friendRecord(13, 1013, "Z", 2)}, true);
    contacts.addPendingFriendsAtom({friendRecord(11, 1011, "X2", 1)}, true);
    EXPECT_EQ(recordIDs(contacts.getPendingFriends()), (std::vector<std::int64_t>{12, 11, 13}));
    // x is the very object added earlier, so its changed nickname shows that the later record was
    // merged into it.
    EXPECT_EQ(x->friend_info->nickname, "X2");
    // Three requests are listed but two are counted: the outgoing one, status 2, waits for the
    // other person and not for this user.
    EXPECT_EQ(contacts.pendingFriendCount.get(), 2);
    EXPECT_EQ(contacts.getPendingFriendFromUser(*user(1013)), contacts.getPendingFriends()[2]);
}

// A list asked for whole that answers past what such a list may hold fails unread.
TEST_F(ContactsManagerTest, AWholeListPastItsBoundFailsUnread) {
    // The record in the answer is a valid one. Only the size can make the request fail, so an
    // empty list afterwards means the content was not used.
    const auto oversized = [](const nlohmann::json& record) {
        return FakeResponse::oversizedJson(nlohmann::json::array({record}).dump(), RestRequest::kMaxAnswerBytes);
    };
    server.route("GET", "/friend/?status=0&page_size=100000", oversized(friendJson(7, 1007, "A")));
    server.route("GET", "/friend/?status=1&page_size=100000", oversized(friendJson(8, 1008, "B", 1)));
    server.route("GET", "/friend/?status=2&page_size=100000", oversized(friendJson(9, 1009, "C", 2)));
    std::vector<bool> results;
    contacts.requestFriendsFromServer(recordInto(results));
    contacts.requestFriendsPendingFromServer(recordInto(results));
    // Three answers come from two calls: one for the friends and one for each of the two request
    // lists.
    waitFor([&] { return results.size() == 3; });
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(contacts.friends().empty());
    EXPECT_TRUE(contacts.getPendingFriends().empty());
}

// Every list the people manager asks for whole is bounded by its page size alone: an answer
// past the bound fails as too large, unread, and nothing of it is kept in memory or stored.
TEST_F(ContactsManagerTest, EveryWholeListPastItsBoundFailsAsTooLargeKeepingNothing) {
    auto group = std::make_shared<QVGroup>();
    group->id = 77;
    using Send = std::function<void(ListCompletion)>;
    // One kind of list: the targets it asks for, one valid item, the call that sends it, how many
    // completions to expect and how to see that nothing was kept. A null table skips the check of
    // stored rows.
    struct Case {
        const char* name;
        std::vector<std::string> targets;
        nlohmann::json item;
        Send send;
        std::size_t answers;
        std::function<bool()> keptNothing;
        const char* table;
    };
    const Case cases[] = {
        {"friends", {"/friend/?status=0&page_size=100000"}, friendJson(7, 1007, "A"),
         [&](ListCompletion done) { contacts.requestFriendsFromServer(std::move(done)); }, 1,
         [&] { return contacts.friends().empty(); }, QVDBManager::kFriendsTable},
        {"friend requests", {"/friend/?status=1&page_size=100000", "/friend/?status=2&page_size=100000"},
         friendJson(8, 1008, "B", 1), [&](ListCompletion done) { contacts.requestFriendsPendingFromServer(std::move(done)); },
         2, [&] { return contacts.getPendingFriends().empty(); }, nullptr},
        {"groups", {"/group/?page_size=100000"}, {{"id", 77}, {"name", "G"}},
         [&](ListCompletion done) { contacts.requestChatsGroupsFromServer(std::move(done)); }, 1,
         [&] { return contacts.chatGroups().empty(); }, QVDBManager::kGroupsTable},
        {"a group's members", {"/group/77/member?page_size=100000"}, {{"member_id", 9}, {"user", {{"id", 1009}}}},
         [&](ListCompletion done) { contacts.requestChatsGroupsMembersFromServer(group, std::move(done)); }, 1,
         [&] { return group->group_members.count() == 0; }, nullptr},
        {"followed official accounts", {"/account/user/followed/?page_size=10000"}, {{"id", 9001}, {"nickname", "O"}},
         [&](ListCompletion done) { contacts.requestOfficialAccountFromServer(std::move(done)); }, 1,
         [&] { return contacts.getOfficialAccounts().empty(); }, QVDBManager::kOfficialAccountsTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& target : c.targets) {
            server.route("GET", target,
                         FakeResponse::oversizedJson(nlohmann::json::array({c.item}).dump(),
                                                     RestRequest::kMaxAnswerBytes));
        }
        std::vector<RestRule::Failure> failures;
        // Takes the whole outcome and not just success or failure, so an answer that is too large
        // can be told from other errors.
        c.send([&](const RestRule::Outcome& outcome) { failures.push_back(outcome.failure); });
        waitFor([&] { return failures.size() == c.answers; });
        // Expects as many TooLarge entries as there are answers; the friend requests, asked for in
        // two lists, must fail twice.
        EXPECT_EQ(failures, std::vector<RestRule::Failure>(c.answers, RestRule::Failure::TooLarge));
        EXPECT_TRUE(c.keptNothing());
        if (c.table) {
            EXPECT_TRUE(QVDBManager::sharedInstance().dbStore()->getAllItemsFromTable(c.table).empty());
        }
    }
}

// A whole list merges in one pass: the cached list is indexed once, never copied for each
// record (3,000 records against 3,000 cached would copy 48 KB a record).
TEST_F(ContactsManagerTest, AWholeListMergesWithoutACopyOfTheListPerRecord) {
    // Records 1 to 3000 are the friends and 3001 to 6000 the requests, with separate user ids too,
    // so no record of one list meets one of the other.
    constexpr std::int64_t kRecords = 3000;
    std::vector<std::shared_ptr<QVFriend>> friends;
    std::vector<std::shared_ptr<QVFriend>> requests;
    for (std::int64_t n = 0; n < kRecords; ++n) {
        friends.push_back(friendRecord(n + 1, 10000 + n, "好友"));
        requests.push_back(friendRecord(kRecords + n + 1, 20000 + n, "请求", 1));
    }
    // The lists are filled before the measurement, so the counted merges find each record already
    // cached and should not have to grow the lists.
    contacts.addFriendsAtom(friends);
    contacts.addPendingFriendsAtom(requests, true);
    const std::optional<std::size_t> bytes = testing::bytesAllocatedWhile([&] {
        contacts.addFriendsAtom(friends);
        contacts.addPendingFriendsAtom(requests, true);
    });
    EXPECT_EQ(contacts.friends().size(), static_cast<std::size_t>(kRecords));
    EXPECT_EQ(contacts.getPendingFriends().size(), static_cast<std::size_t>(kRecords));
    // The sizes were checked above in any build; only the byte limit depends on allocations being
    // counted.
    if (!bytes) {
        GTEST_SKIP() << "allocations are counted under a sanitizer only";
    }
    // The bytes are shared among the 6,000 merged records. A copy of the list for each would cost
    // about 48,000 bytes a record, nearly six times this limit, which leaves room for ordinary
    // small allocations.
    EXPECT_LT(*bytes / (2 * kRecords), 8192u);
}

TEST_F(ContactsManagerTest, RequestListsAnswerOncePerListAndReplaceTheirStatus) {
    // One request of each status, neither of which appears in an answer, so it shows which list
    // was replaced.
    contacts.addPendingFriendsAtom({friendRecord(20, 1020, "stale", 1), friendRecord(21, 1021, "out", 2)},
                                   true);
    server.route("GET", "/friend/?status=1&page_size=100000",
                 FakeResponse::json(envelope({friendJson(11, 1011, "X", 1), friendJson(12, 1012, "Y", 1)})));
    server.route("GET", "/friend/?status=2&page_size=100000",
                 FakeResponse::json(R"({"meta":{"code":500}})", 500));
    std::vector<bool> results;
    contacts.requestFriendsPendingFromServer(recordInto(results));
    waitFor([&] { return results.size() == 2; });
    // The two answers may arrive in either order, so the results are sorted and false comes first.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    // The incoming list was replaced; the outgoing one, whose answer failed, stays.
    EXPECT_EQ(recordIDs(contacts.getPendingFriends()), (std::vector<std::int64_t>{11, 12, 21}));
    EXPECT_EQ(contacts.pendingFriendCount.get(), 2);

    // Without a network the call answers once for both lists, and before it returns, so nothing is
    // waited for here.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    results.clear();
    contacts.requestFriendsPendingFromServer(recordInto(results));
    EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(ContactsManagerTest, AnInvitationIsOutgoingAndNeverCounted) {
    server.route("POST", "/friend/", FakeResponse::json(envelope(friendJson(30, 1030, "U", 2))));
    const auto invited = user(1030, "U");
    std::vector<std::string> events;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        "_QV_FRIEND_INVITED_", [&](const Notification& note) {
            events.push_back("invited " + std::to_string((*note.objectAs<std::shared_ptr<QVFriend>>())->id.value_or(0)));
        });
    contacts.inviteFriendToServer(invited, "", [&](bool success) {
        events.push_back(success ? "done" : "failed");
    });
    waitFor([&] { return events.size() == 2; });
    EXPECT_EQ(events, (std::vector<std::string>{"invited 30", "done"}));
    // The caller's own user object is marked as invited, so a screen that shows it needs no
    // reload.
    EXPECT_EQ(invited->friend_status, 2);
    EXPECT_EQ(recordIDs(contacts.getPendingFriends()), (std::vector<std::int64_t>{30}));
    EXPECT_EQ(contacts.pendingFriendCount.get(), 0);
    const auto body = nlohmann::json::parse(server.requests().back().body);
    // The body names the person by user id, 1030, and not by the record id 30. An empty comment is
    // sent as an empty string, not left out.
    EXPECT_EQ(body, (nlohmann::json{{"friend", 1030}, {"comment", ""}}));
}

TEST_F(ContactsManagerTest, ApprovingAddsTheFriendAndDropsItsRequest) {
    const auto request = friendRecord(40, 1040, "Nick", 1);
    contacts.addPendingFriendsAtom({request}, true);
    // The friendship comes back as record 41 while the request was record 40. The request must
    // therefore be dropped by its person, 1040; by record id it would stay.
    server.route("POST", "/friend/approve/", FakeResponse::json(envelope(friendJson(41, 1040, "Nick"))));
    std::vector<std::string> events;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        "_QV_FRIEND_APPROVE_", [&](const Notification&) { events.push_back("approved"); });
    contacts.approveFriendToServer(request, [&](bool success) { events.push_back(success ? "done" : "failed"); });
    waitFor([&] { return events.size() == 2; });
    EXPECT_EQ(events, (std::vector<std::string>{"approved", "done"}));
    EXPECT_EQ(recordIDs(contacts.friends()), std::vector<std::int64_t>{41});
    EXPECT_TRUE(contacts.getPendingFriends().empty());
    EXPECT_EQ(contacts.pendingFriendCount.get(), 0);
    // The alias sent with the approval is the nickname of the person who asked.
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body),
              (nlohmann::json{{"friend", 1040}, {"alias", "Nick"}}));
}

TEST_F(ContactsManagerTest, The404RulesOfApprovingAndDeleting) {
    // One answer and what must follow: the HTTP status and the code in the body vary separately,
    // because the two calls judge a 404 differently.
    struct Case {
        const char* name;
        bool approve;  // else delete
        int status;
        std::int32_t code;
        bool success;
        bool friendRemains;
    };
    // Approving takes a 404 as done only when the HTTP status is an error too; inside a 2xx answer
    // it fails. Deleting takes either 404 as done, since the friendship is gone, and removes the
    // friend. A 500 leaves the friend listed, so the user can try again.
    const Case cases[] = {
        {"approve: 404 in the error body", true, 404, 404, true, true},
        {"approve: 404 in a 2xx answer", true, 200, 404, false, true},
        {"delete: 404 in a 2xx answer", false, 200, 404, true, false},
        {"delete: 404 in the error body", false, 404, 404, true, false},
        {"delete: 200", false, 200, 200, true, false},
        {"delete: 500", false, 500, 500, false, true},
    };
    for (const Case& c : cases) {
        contacts.clean();
        contacts.addFriendsAtom({friendRecord(7, 1007)});
        const auto request = friendRecord(50, 1050, "R", 1);
        contacts.addPendingFriendsAtom({request}, true);
        const auto body = nlohmann::json{{"meta", {{"code", c.code}}}}.dump();
        server.route("POST", "/friend/approve/", FakeResponse::json(body, c.status));
        server.route("DELETE", "/friend/1007/", FakeResponse::json(body, c.status));
        std::vector<bool> results;
        if (c.approve) {
            contacts.approveFriendToServer(request, recordInto(results));
        } else {
            // The path ends in the user id 1007, not in the record id 7.
            contacts.requestDeleteFriendFromserver(user(1007), recordInto(results));
        }
        waitFor([&] { return !results.empty(); });
        EXPECT_EQ(results, std::vector<bool>{c.success}) << c.name;
        EXPECT_EQ(contacts.getFriendByID(1007) != nullptr, c.friendRemains) << c.name;
        EXPECT_EQ(contacts.friends().size(), c.friendRemains ? 1u : 0u) << c.name;
        // The request stays listed in each of these cases, even where approving succeeds: a bare
        // 404 brings no friend record to put in its place.
        EXPECT_EQ(contacts.getPendingFriends().size(), 1u) << c.name;
    }
}

// Each call builds a new group object, so badges of one group can only be matched by the group's
// id.
std::shared_ptr<QVGroupApply> badge(std::int64_t groupID) {
    auto apply = std::make_shared<QVGroupApply>();
    apply->group = std::make_shared<QVGroup>();
    apply->group->id = groupID;
    return apply;
}

TEST_F(ContactsManagerTest, BadgesCountInMemoryAndReadBackAsStored) {
    contacts.updatePendingApplicationAtom(badge(5));
    contacts.updatePendingApplicationAtom(badge(5));
    ASSERT_EQ(contacts.getPendingApplications().size(), 1u);
    // The second application for group 5 raises the alert count of its badge, while the counter
    // below counts badges and stays at 1.
    EXPECT_EQ(contacts.getPendingApplications()[0]->alertCount, 2);
    EXPECT_EQ(contacts.pendingApplicationCount.get(), 1);

    signIn();  // the next start reads the badge back as it was stored
    ASSERT_EQ(contacts.getPendingApplications().size(), 1u);
    // The 2 was reached in memory only. The row keeps what was stored with the first application,
    // so it reads back as 1.
    EXPECT_EQ(contacts.getPendingApplications()[0]->alertCount, 1);

    std::vector<std::int64_t> sets;
    const ObserverToken token =
        contacts.pendingApplicationCount.observe([&](std::int64_t count) { sets.push_back(count); });
    // Group 6 has no badge. Deleting it must leave the one for group 5 and the count of 1 alone.
    contacts.deletePendingApplicationAtom(badge(6)->group);
    contacts.deletePendingApplicationAtom(badge(5)->group);
    EXPECT_EQ(sets, (std::vector<std::int64_t>{1, 0}));
    EXPECT_FALSE(row(QVDBManager::kApplicationTable, 5));
}

TEST_F(ContactsManagerTest, CleanEmptiesAllButTheRecommendedCount) {
    // One entry goes into each kind of list, so a list that clean() forgot would still hold
    // something.
    contacts.addFriendsAtom({friendRecord(7, 1007, "a")});
    contacts.addPendingFriendsAtom({friendRecord(8, 1008, "b", 1)}, true);
    contacts.updatePendingApplicationAtom(badge(5));
    contacts.insertOfficialAccounts({user(9000, "official")});
    contacts.importChatGroupFromDB({badge(6)->group});
    contacts.setRecommendPublicAccountCount(3);

    contacts.clean();
    EXPECT_TRUE(contacts.friends().empty());
    // Even when empty, the section lists are objects and not null, so callers may read them
    // without a check.
    EXPECT_TRUE(contacts.getSortFriends()->empty());
    EXPECT_TRUE(contacts.getPendingFriends().empty());
    EXPECT_TRUE(contacts.getPendingApplications().empty());
    EXPECT_TRUE(contacts.getOfficialAccounts().empty());
    EXPECT_TRUE(contacts.getSortOfficialAccounts()->empty());
    EXPECT_TRUE(contacts.chatGroups().empty());
    for (const auto* counter : {&contacts.friendCount, &contacts.pendingFriendCount, &contacts.groupsCount,
                                &contacts.officialAccountsCount, &contacts.pendingApplicationCount}) {
        EXPECT_EQ(counter->get(), 0);
    }
    EXPECT_EQ(contacts.recommendPublicAccountCount.get(), 3);
    // The rows stay for the next sign-in.
    EXPECT_TRUE(row(QVDBManager::kFriendsTable, 7));
}

TEST_F(ContactsManagerTest, ALateAnswerAfterLogoutChangesNothing) {
    // A held answer stays on the server until release(), which lets the test place the logout
    // between the request and its answer.
    FakeResponse answer = FakeResponse::json(envelope({friendJson(2, 1002, "late")}));
    answer.held = true;
    server.route("GET", "/friend/", answer);
    std::vector<bool> completions;
    contacts.requestFriendsFromServer([&](bool success) { completions.push_back(success); });
    // Waits until the server has the request. Logging out earlier could stop it from being sent,
    // and then no late answer would be tested.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));

    // Same order as a real logout: the flag first, then the lists. The answer that follows finds
    // nobody signed in.
    GlobalData::sharedInstance().logined.set(false);
    contacts.clean();
    server.release();
    waitFor([&] { return world.logContains("dropped"); });
    EXPECT_EQ(completions, std::vector<bool>{false}) << "heard once, as a failure";
    EXPECT_TRUE(contacts.friends().empty());
}

TEST_F(ContactsManagerTest, AChangeAskedForBeforeLogoutIsDroppedWhenItArrivesAfter) {
    // Called from another thread, the merge is only handed to the main loop. After the join it has
    // been asked for but has not run, because nothing has pumped the loop yet.
    std::thread([&] { contacts.addFriendsAtom({friendRecord(7, 1007)}); }).join();
    GlobalData::sharedInstance().logined.set(false);
    world.loop().pump();
    // clean() is not called in this test, so an empty list can only mean that the waiting change
    // was dropped.
    EXPECT_TRUE(contacts.friends().empty());
}

TEST_F(ContactsManagerTest, ManyThreadsMergingPruningAndReadingEndAsOneThreadWould) {
    // Eight threads with 300 rounds each make 4,800 merges and 2,400 prunes on the same list.
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    // The same friends for every thread, under names that differ by thread and round and are
    // long enough to live on the heap, so two merges writing one record at once would be seen.
    const auto common = [](const std::string& from) {
        std::vector<std::shared_ptr<QVFriend>> records;
        for (std::int64_t id = 1; id <= 6; ++id) {
            auto record = friendRecord(id, 1000 + id, "friend " + std::to_string(id) + from);
            record->alias = "alias of friend " + std::to_string(id) + from;
            records.push_back(record);
        }
        return records;
    };
    // Without the database each change is quick, so the threads really meet.
    QVDBManager::sharedInstance().releaseCurrentUserDB();
    // Atomic, because the worker side writes these while the test's thread reads or waits for
    // them.
    std::atomic<bool> finished{false};
    std::atomic<int> badReads{0};
    // After every merge, where the merge ran: no record twice.
    const ObserverToken check = contacts.friendCount.observe([&](std::int64_t) {
        // Sorting brings equal ids together, so one look at neighbours finds a record listed
        // twice.
        auto ids = recordIDs(contacts.friends());
        std::sort(ids.begin(), ids.end());
        badReads += std::adjacent_find(ids.begin(), ids.end()) != ids.end() ? 1 : 0;
    });
    // The workers run under a thread of their own, which leaves the test's thread free to wait in
    // waitFor while they work.
    std::thread workers([&] {
        // Each thread merges its version of the common friends, one of its own and one that
        // every thread adds now and then, reads,
        // prunes back to the common ones and merges them as they finally are: whatever the
        // interleaving, the end is what one thread would leave.
        testing::runOnThreadsAtOnce(kThreads, [&](int thread) {
            for (int round = 0; round < kRounds; ++round) {
                // Up to 39 dots vary the length of the names, so strings are replaced by longer
                // and shorter ones as threads take turns on a record.
                auto batch = common(" from thread " + std::to_string(thread) + std::string(round % 40, '.'));
                batch.push_back(friendRecord(100 + thread, 2000 + thread, "own"));
                // One person, user 3000, comes back under record ids 500, 501 and 502 in turn, so
                // threads also replace each other's records and do not only update them.
                batch.push_back(friendRecord(500 + round % 3, 3000, "passing"));
                contacts.addFriendsAtom(batch);
                const auto sections = contacts.getSortFriends();
                for (const auto& section : *sections) {
                    // A published section must have at least one friend; an empty one would mean
                    // that a half-built list was handed out.
                    badReads += section.sectionArray.empty() ? 1 : 0;
                }
                // Drops this thread's own friend and the passing one, and any that other threads
                // have in the list just then. The six common friends are never pruned, so they
                // keep their places.
                contacts.cleanFriends(common(""));
                contacts.addFriendsAtom(common(""));
            }
        });
        finished = true;
    });
    waitFor([&] { return finished.load(); });
    workers.join();
    // Runs what the threads may still have left on the loop before the result is read.
    world.loop().pump();
    // Both results are copied before clean() empties the manager for the comparison run.
    const auto concurrent = recordIDs(contacts.friends());
    const auto concurrentSections = describe(*contacts.getSortFriends());

    contacts.clean();
    // The reference: one merge into an empty list. Walked from the end it gives 6, 5, 4, 3, 2, 1,
    // and the threads must have left that same order and the same sections.
    contacts.addFriendsAtom(common(""));
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(concurrent, recordIDs(contacts.friends()));
    EXPECT_EQ(concurrentSections, describe(*contacts.getSortFriends()));
}

}  // namespace
}  // namespace quelto
