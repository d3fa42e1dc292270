/*
 * Feeds received messages to the chat manager and checks what each leaves behind: the chat and its
 * window, the database rows, the unread total, and the sounds, notices and badge. A test usually
 * sets the user's settings and the clock, passes a message through `receive`, which settles the
 * queues, and then reads those results. Sounds and notices accumulate in shared services, so tests
 * that need one message's effect compare counts before and after it. Some tests restart the app's
 * chats from the database to tell what was stored from what was only in memory. The last one asks
 * for the notice texts of activity and friend events directly, then raises two of them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ChatTesting.h"
#include "activities/QVActivityPushRemind.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "foundation/JsonText.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "media/QVMediaFile.h"
#include "people/QVActivityMember.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "services/SystemSoundPlayer.h"
#include "services/UIApplication.h"
#include "support/ThreadsAtOnce.h"

namespace quelto {
namespace {

using testing::chatUser;
using testing::addFriend;
using testing::chatWith;
using testing::kGroup;
using testing::kMe;
using testing::kPeer;
using testing::messageIDs;
using testing::receivedJson;
using testing::windowShape;
using testing::wireTime;

// In the window shapes checked below, "S" stands for a time separator and any other entry is a
// message's identifier.
class ReceiveMessageTest : public testing::ChatTest {
protected:
    // A fixed starting time lets the tests of the sound gap and of the no-disturb window place
    // each arrival exactly.
    ReceiveMessageTest() { world.clock().setNow(at("2015-03-20T12:00:00Z")); }

    // Takes only well-formed ISO 8601 text: the parsed result is dereferenced unchecked.
    static Date at(const std::string& time) { return *IOS8601::dateFromISO8601(time); }

    // Settles before returning, so the checks that follow see the finished result and not work
    // still queued.
    void receive(const nlohmann::json& message) {
        chats.receiveMessage(message);
        settle();
    }

    // Changes a copy of the signed-in user and then installs it, so whoever holds the previous
    // object sees no half-made change. A user must already be signed in. The period is written
    // every time, but `noDisturb` decides whether it is switched on.
    void setMessageSettings(bool voice, bool shake, bool notification, bool noDisturb = false) {
        auto user = std::make_shared<QVUser>(*GlobalData::sharedInstance().user());
        user->voice = voice;
        user->shake = shake;
        user->notification = notification;
        user->noDisturbState = noDisturb;
        user->noDisturbDateStr = "23:00-08:00";
        GlobalData::sharedInstance().setUser(user);
    }


    // Looks the chat up as a peer's message opens it, with the peer as its starter and this user
    // as the receiver. The result is null while there is no such chat.
    std::shared_ptr<QVConversation> chatWithPeer(std::int64_t peer = kPeer) {
        return chats.getConversation(*chatWith(QVConversation::kSingleChat, peer, kMe));
    }

    // Everything played since the list was last empty, with vibration as an entry of its own.
    static std::vector<SystemSound> played() { return SystemSoundPlayer::sharedPlayer().playedSounds(); }

    // The texts of the scheduled notices, in the order the application lists them.
    static std::vector<std::string> notices() {
        std::vector<std::string> bodies;
        for (const auto& notification : UIApplication::sharedApplication().scheduledLocalNotifications()) {
            bodies.push_back(notification.alertBody);
        }
        return bodies;
    }

    // The stored JSON of a message of the chat.
    nlohmann::json storedRow(const QVConversation& conversation, const std::string& msgID) {
        // Goes to the message table and not to the chat's window, so it shows what would survive a
        // restart. Without a row it gives a null JSON value, on which a comparison with true fails
        // instead of throwing.
        const auto text = database.dbStore()->getStringById(msgID, *QVDBManager::getMessageDBName(conversation));
        return text ? parseJsonText(*text) : nlohmann::json();
    }
};

TEST_F(ReceiveMessageTest, APeersFirstMessageOpensAChatStoredAndCountedUnread) {
    receive(receivedJson("A", wireTime(10, 0)));
    const auto conversation = chatWithPeer();
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->fromUser->id, kPeer);
    EXPECT_EQ(conversation->toUserOrGroup, kMe);
    const auto window = chats.getMessages(*conversation);
    // The chat's first message gets a separator ahead of it, so one arrival makes two window
    // entries but counts one unread.
    EXPECT_EQ(windowShape(window), (std::vector<std::string>{"S", "A"}));
    EXPECT_EQ(window[1]->incoming, true);
    EXPECT_EQ(window[1]->unRead, true);
    EXPECT_EQ(storedRow(*conversation, "A")["incoming"], true);
    EXPECT_TRUE(database.dbStore()->getStringById(conversation->id, QVDBManager::kConversationTable));
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);
    EXPECT_EQ(chats.conversationCount.get(), 1);
    EXPECT_EQ(chats.pusherStatus.get(), 0) << "a message received says nothing of the push client";
}

TEST_F(ReceiveMessageTest, AMessageJoinsTheChatIOpenedAndMovesItToTheFront) {
    const auto mine = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer));
    const auto other = chats.insertConversation(chatWith(QVConversation::kSingleChat, kMe, kPeer + 1));
    // Puts the other chat in front first; otherwise finding `mine` there would not show that the
    // arrival moved it.
    chats.updateConversationOrder(other);
    receive(receivedJson("A", wireTime(10, 0)));
    EXPECT_EQ(chats.getConversations(), (std::vector{mine, other}));
    EXPECT_EQ(messageIDs(chats.getMessages(*mine)), std::vector<std::string>{"A"});
    EXPECT_TRUE(chats.conversationOrderChanged.get());
}

TEST_F(ReceiveMessageTest, TheSameMessageDeliveredAgainIsStoredAndCountedOnce) {
    receive(receivedJson("A", wireTime(10, 0)));
    receive(receivedJson("A", wireTime(10, 0)));  // the drain after the live push
    EXPECT_EQ(windowShape(chats.getMessages(*chatWithPeer())), (std::vector<std::string>{"S", "A"}));
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);
    // These come a minute apart within one hour, so none of them brings a separator. With "A" they
    // make 21 messages, one more than the window loads after a restart.
    for (int i = 1; i <= 20; ++i) {
        receive(receivedJson("M" + std::to_string(i), wireTime(10, i)));
    }
    EXPECT_EQ(storedRow(*chatWithPeer(), "M20")["incoming"], true);
    // The chat's own row is read back from its table, to show that the stored count kept pace with
    // the window in memory.
    const auto row = fromStoredJsonText<QVConversation>(
        *database.dbStore()->getStringById(chatWithPeer()->id, QVDBManager::kConversationTable));
    EXPECT_EQ(row->messagesCount, std::ssize(chats.getMessages(*chatWithPeer()))) << "its row follows";

    restartWithDatabase();  // the window holds the newest 20: "A" is in the table only
    const auto before = windowShape(chats.getMessages(*chatWithPeer()));
    // The window no longer knows "A", so only a look into the message table can recognise it as a
    // repeat.
    receive(receivedJson("A", wireTime(10, 0)));
    EXPECT_EQ(windowShape(chats.getMessages(*chatWithPeer())), before);
    // Were the repeat counted, this would be 21. The table still has 21 rows, "A" and M1 to M20.
    EXPECT_EQ(chats.unReadMsgCount.get(), 20);
    EXPECT_EQ(database.readAllMessage(*chatWithPeer()).size(), 21u);
}

// Looking for the message and adding it must act as one step, and so must finding and opening the
// chat. Otherwise two of the eight threads could both find nothing and both add, giving a second
// chat, row or unread count.
TEST_F(ReceiveMessageTest, OneMessageArrivingOnManyThreadsAtOnceIsStoredOnce) {
    testing::runOnThreadsAtOnce(8, [&](int) { chats.receiveMessage(receivedJson("A", wireTime(10, 0))); });
    settle();
    EXPECT_EQ(windowShape(chats.getMessages(*chatWithPeer())), (std::vector<std::string>{"S", "A"}));
    EXPECT_EQ(chats.getConversations().size(), 1u);
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);
}

// A refused message must leave no empty chat behind, so the chat list is checked after each case
// and the unread total at the end. The cases are content types that are not shown, a group share
// with `obj_type` 1 or with text that is not JSON, a missing identifier, and a content type that
// is text where a number belongs.
TEST_F(ReceiveMessageTest, MessagesTheAppCannotShowOpenNothing) {
    nlohmann::json noID = receivedJson("A", wireTime(10, 0));
    noID.erase("msg_id");
    nlohmann::json otherShare = receivedJson("B", wireTime(10, 0), kPeer, kMe, 0, QVMessage::kSharedGroupContent);
    otherShare["text"] = R"({"obj_type":1,"obj":{"id":3}})";
    nlohmann::json unreadableShare = receivedJson("C", wireTime(10, 0), kPeer, kMe, 0, QVMessage::kSharedGroupContent);
    unreadableShare["text"] = "{";
    const nlohmann::json cases[] = {
        receivedJson("V", wireTime(10, 0), kPeer, kMe, 0, QVMessage::kVideoContent),
        receivedJson("X", wireTime(10, 0), kPeer, kMe, 0, 7),
        otherShare,
        unreadableShare,
        noID,
        {{"msg_id", "Y"}, {"content_type", "text"}},
    };
    for (const nlohmann::json& message : cases) {
        receive(message);
        EXPECT_TRUE(chats.getConversations().empty()) << message.dump();
    }
    EXPECT_EQ(chats.unReadMsgCount.get(), 0);
}

TEST_F(ReceiveMessageTest, ASeparatorComesWithANewHourOrAGapOfTwoMinutes) {
    struct Case {
        std::string first;
        std::string second;
        std::vector<std::string> shape;
    };
    // From 10:58 to 10:59 is one minute within the hour, so no separator comes. 11:00 starts a new
    // hour, and 10:50 to 10:53 is a gap of three minutes within the same hour; each brings one.
    const Case cases[] = {
        {wireTime(10, 58), wireTime(10, 59), {"S", "A", "B"}},
        {wireTime(10, 58), wireTime(11, 0), {"S", "A", "S", "B"}},
        {wireTime(10, 50), wireTime(10, 53), {"S", "A", "S", "B"}},
    };
    std::int64_t peer = kPeer;
    for (const Case& c : cases) {
        // The increment gives every case a fresh chat, and the second message goes to the same
        // peer. In a shared chat, the repeated identifiers and the previous case's times would
        // spoil the shape.
        receive(receivedJson("A", c.first, ++peer));
        receive(receivedJson("B", c.second, peer));
        EXPECT_EQ(windowShape(chats.getMessages(*chatWithPeer(peer))), c.shape) << c.first << " " << c.second;
    }
}

TEST_F(ReceiveMessageTest, APeerCannotSetWhatOnlyThisDeviceMay) {
    std::vector<std::string> resent;
    // Collects the identifiers of messages handed over for sending; a received one must never be
    // among them.
    chats.setMessageTaskInserter([&](const auto& message, const auto&) { resent.push_back(*message->msg_id); });
    // The fields are set on the mapped object, so the test does not depend on which of them the
    // JSON mapping would accept.
    auto crafted = fromStoredJson<QVMessage>(receivedJson("A", wireTime(10, 0)));
    crafted->content_type = QVMessage::kVoiceContent;
    crafted->messageState = QVMessage::kStateSending;
    crafted->incoming = false;
    // Local paths, upload links, asset links and progress describe a file on the device that made
    // them. On a received message they must not reach the stored row.
    auto voice = std::make_shared<QVMediaFile>();
    voice->type = "2";
    voice->localURL = "/x/Documents/Audio_Record/../DataBase/1.db";
    voice->uploadURL = "https://up.example/v?signature=s";
    voice->assetURL = "assets-library://asset/asset.JPG?id=mine&ext=JPG";
    voice->localCacheSelected = true;
    voice->progress = 0.5;
    crafted->media_files = {voice};
    chats.receiveMessage(crafted);
    settle();

    const nlohmann::json row = storedRow(*chatWithPeer(), "A");
    // Stored as incoming although the message said otherwise: the direction follows from its
    // having been received.
    EXPECT_EQ(row["incoming"], true);
    EXPECT_FALSE(row.contains("messageState"));
    const nlohmann::json& stored = row["media_files"][0];
    for (const char* key : {"localURL", "uploadURL", "assetURL", "localCacheSelected", "progress"}) {
        EXPECT_FALSE(stored.contains(key)) << key;
    }
    restartWithDatabase();
    // Checked after the chats were loaded from the database again, so it covers a message taken up
    // from its stored row as well as one just received.
    EXPECT_TRUE(resent.empty()) << "nothing of a peer is sent from this device";
}

TEST_F(ReceiveMessageTest, SoundAndVibrationKeepAThreeSecondGap) {
    setMessageSettings(true, true, false);
    receive(receivedJson("A", wireTime(10, 0)));
    const std::vector<SystemSound> once{SystemSound::MessageReceived, SystemSound::Vibrate};
    EXPECT_EQ(played(), once);
    // "B" comes 2.9 s after "A" and is silent; "C" comes at exactly 3.0 s and sounds. The gap runs
    // from the last alert: had the silent "B" restarted it, "C" would be only 0.1 s into a new
    // one.
    world.clock().advance(std::chrono::milliseconds(2900));
    receive(receivedJson("B", wireTime(10, 0)));
    EXPECT_EQ(played(), once);
    world.clock().advance(std::chrono::milliseconds(100));
    receive(receivedJson("C", wireTime(10, 0)));
    EXPECT_EQ(played().size(), 4u) << "three seconds after the first";
}

TEST_F(ReceiveMessageTest, AMutedChatCountsItsMessagesSilentlyAndStillUsesTheGap) {
    setMessageSettings(true, false, true);
    // The last argument mutes the chat with this friend. The application is in the background, so
    // without the mute a notice would be due as well as a sound.
    addFriend(kPeer, "", true);
    UIApplication::sharedApplication().enterBackground();
    receive(receivedJson("A", wireTime(10, 0)));
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(chats.unReadMsgCount.get(), 1);

    // One second later another peer, who is not muted, writes. The sound falls within the gap that
    // the muted message opened, but the notice still appears, since the gap holds back sounds
    // only.
    world.clock().advance(std::chrono::seconds(1));
    receive(receivedJson("B", wireTime(10, 0), kPeer + 1));
    EXPECT_TRUE(played().empty()) << "the muted message opened the gap";
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(ReceiveMessageTest, TheNoDisturbWindowSilencesMessagesInsideItOnly) {
    setMessageSettings(true, false, false, true);
    struct Case {
        const char* now;
        bool sounds;
    };
    // The period is 23:00 to 08:00 and crosses midnight, so 23:30 and 02:00 both lie inside it.
    // Its end does not belong to it: 08:00 sounds again. The cases are hours apart, so the
    // three-second gap cannot be what silences one.
    const Case cases[] = {
        {"2015-03-20T23:30:00Z", false},
        {"2015-03-21T02:00:00Z", false},
        {"2015-03-21T08:00:00Z", true},
        {"2015-03-21T22:59:00Z", true},
    };
    int sequence = 0;
    for (const Case& c : cases) {
        world.clock().setNow(at(c.now));
        const std::size_t before = played().size();
        receive(receivedJson("M" + std::to_string(++sequence), c.now));
        EXPECT_EQ(played().size() > before, c.sounds) << c.now;
    }
}

TEST_F(ReceiveMessageTest, InTheBackgroundEachMessageRaisesTheBadgeUntilTheAppIsActiveAgain) {
    setMessageSettings(false, false, true);
    UIApplication& application = UIApplication::sharedApplication();
    application.enterBackground();
    for (int i = 1; i <= 3; ++i) {
        receive(receivedJson("M" + std::to_string(i), wireTime(10, i)));
        EXPECT_EQ(application.applicationIconBadgeNumber(), i);
    }
    // The string table shows keys here instead of texts, so each notice is the bare format key,
    // whatever the message says.
    EXPECT_EQ(notices(), std::vector<std::string>(3, "TEXT_MESSAGE_FORMAT"));

    // An alert line still counts towards the badge, which goes from 3 to 4, but schedules no
    // notice.
    auto alert = receivedJson("L", wireTime(10, 9), kPeer, kMe, 0, QVMessage::kAlertContent);
    receive(alert);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 4);
    EXPECT_EQ(notices().size(), 3u) << "an alert line shows nothing";

    // Coming to the foreground clears both the icon's badge and the manager's own count, and a
    // message received while the app is active raises neither.
    application.enterForeground();
    receive(receivedJson("M5", wireTime(10, 10)));
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(chats.badgeNumber(), 0);
    EXPECT_EQ(notices().size(), 3u);
}

// Each arrival is heard on the main thread, and with the unread total already counting it: a
// screen redrawing the chat at its change never shows the message before its unread mark.
TEST_F(ReceiveMessageTest, TheOpenChatHearsEachArrivalOnTheMainThread) {
    setMessageSettings(false, false, true);
    receive(receivedJson("A", wireTime(10, 0)));
    const auto conversation = chatWithPeer();
    std::vector<std::int32_t> operations;
    std::vector<std::int64_t> totals;
    const std::thread::id mainThread = std::this_thread::get_id();
    // The token must stay in scope for as long as the changes are to be heard. The callback notes
    // the unread total at the moment of the change, since reading it afterwards could not show
    // which of the two came first.
    auto token = conversation->messageOperation.observe([&](std::int32_t operation) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        operations.push_back(operation);
        totals.push_back(chats.unReadMsgCount.get());
    });
    // Received on a thread of its own, which has ended before the wait starts. The wait then runs
    // the main loop, through which the change arrives.
    std::thread([&] { chats.receiveMessage(receivedJson("B", wireTime(10, 1))); }).join();
    ASSERT_TRUE(world.runUntil([&] { return !operations.empty(); }));
    EXPECT_EQ(operations, std::vector<std::int32_t>{QVConversation::kOperationReceived});
    EXPECT_EQ(totals, std::vector<std::int64_t>{2});
    EXPECT_TRUE(notices().empty()) << "the app is in use";
}

TEST_F(ReceiveMessageTest, NoticesFillTheTablesTextsWithTheAuthorsNameAsPlainText) {
    LocalizedStringTable::current().setShowsKeys(false);
    setMessageSettings(false, false, true);
    UIApplication::sharedApplication().enterBackground();
    addFriend(kPeer, "老王", false);
    // The group is imported before any message comes, so that its member's alias can be found as
    // the author's name there.
    auto group = std::make_shared<QVGroup>();
    group->id = kGroup;
    auto member = std::make_shared<QVGroupMember>();
    member->user = chatUser(kPeer + 1);
    member->alias = "群里的名字";
    group->group_members.addObject(member);
    QVContactsManager::sharedInstance().importChatGroupFromDB({group});

    auto shareGroup = receivedJson("G", wireTime(10, 0), kPeer, kMe, 0, QVMessage::kSharedGroupContent);
    shareGroup["text"] = R"({"obj_type":0,"obj":{"id":3,"group_name":"登山"}})";
    auto sharePost = receivedJson("P", wireTime(10, 0), kPeer, kMe, 0, QVMessage::kSharedPostContent);
    sharePost["text"] = R"({"id":3,"type":4,"title":"t"})";
    auto emptyPost = receivedJson("E", wireTime(10, 0), kPeer, kMe, 0, QVMessage::kSharedPostContent);
    emptyPost["text"] = R"({"id":4,"type":2})";
    // Name and text are full of format specifiers and must come out unchanged. Were either used as
    // a format, "%s" or "%n" would reach for arguments that do not exist.
    auto format = receivedJson("T", wireTime(10, 0), kPeer + 2, kMe);
    format["sender"]["nickname"] = "%@%d";
    format["text"] = "%s %@ %n";
    struct Case {
        nlohmann::json message;
        std::optional<std::string> notice;
    };
    // The friend's remark name stands in for the nickname, and in the group the member's alias
    // does. The last author is neither friend nor member, so the nickname is used. The post
    // without a title is expected to give no notice.
    const Case cases[] = {
        {receivedJson("A", wireTime(10, 0)), "老王：hello A"},
        {receivedJson("B", wireTime(10, 0), kPeer, kMe, 0, QVMessage::kPictureContent), "老王发来一张图片"},
        {receivedJson("C", wireTime(10, 0), kPeer + 1, kGroup, 1, QVMessage::kVoiceContent), "群里的名字发来一段语音"},
        {shareGroup, "老王分享了群“登山”"},
        {sharePost, "老王分享了一个活动"},
        {emptyPost, std::nullopt},
        {format, "%@%d：%s %@ %n"},
    };
    for (const Case& c : cases) {
        const std::size_t before = notices().size();
        receive(c.message);
        const auto shown = notices();
        // A message without a notice leaves the count as it was and compares as nullopt, so the
        // previous case's text is not mistaken for its own.
        EXPECT_EQ(shown.size() > before ? std::optional(shown.back()) : std::nullopt, c.notice) << c.message.dump();
    }
}

TEST_F(ReceiveMessageTest, ActivityAndFriendEventsHaveTheirOwnNotices) {
    QVActivityPushRemind event;
    event.activity = std::make_shared<QVPublishAtom>();
    event.activity->title = "爬山";
    event.inviter = chatUser(kPeer, "邀请人");
    event.sign = std::make_shared<QVActivityCheckIn>();
    event.sign->reason = "签到";
    struct Case {
        std::int32_t action;
        std::string key;
    };
    // The keys are compared first, while the table still shows them. Actions paired with an empty
    // string are events without a notice.
    const Case cases[] = {
        {202, "ACTIVITY_INVITE_FORMAT"}, {204, "ACTIVITY_QUIT_FORMAT"},  {206, "ACTIVITY_REMIND_FORMAT"},
        {207, "ACTIVITY_CANCEL_FORMAT"}, {209, "BACKUP_MESSAGE1_FORMAT"}, {210, "BACKUP_MESSAGE5_FORMAT"},
        {211, "ACTIVITY_APPLY_APPROVED"}, {212, "BACKUP_MESSAGE3_FORMAT"}, {214, "BACKUP_MESSAGE4_FORMAT"},
        {215, "ACTIVITY_APPLY_COMMENT"}, {201, ""}, {203, ""}, {205, ""}, {208, ""}, {213, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVChatsManager::getActivityLocalPushContent(c.action, event), c.key) << c.action;
    }
    QVFriend record;
    record.friend_info = chatUser(kPeer, "朋友");
    EXPECT_EQ(QVChatsManager::getFriendLocalPushContent(101, record), "FRIEND_INVITE_FORMAT");
    EXPECT_EQ(QVChatsManager::getFriendLocalPushContent(102, record), "FRIEND_APPROVE_FORMAT");
    EXPECT_EQ(QVChatsManager::getFriendLocalPushContent(103, record), "");

    // From here on the real texts are used, so the checks also cover what is filled in: action 212
    // takes the activity's title and the check-in's reason.
    LocalizedStringTable::current().setShowsKeys(false);
    EXPECT_EQ(QVChatsManager::getActivityLocalPushContent(212, event), "活动“爬山”的签到“签到”开始了");
    setMessageSettings(false, false, true);
    UIApplication::sharedApplication().enterBackground();
    // Each alert raised in the background schedules one notice and adds one to the badge, just as
    // a chat message does, so the two leave it at 2.
    chats.localActivityAlert(202, event);
    chats.localFriendAlert(101, record);
    EXPECT_EQ(notices(), (std::vector<std::string>{"邀请人邀请你参加活动“爬山”", "朋友请求添加你为好友"}));
    EXPECT_EQ(UIApplication::sharedApplication().applicationIconBadgeNumber(), 2);
}

}  // namespace
}  // namespace quelto
