#pragma once
// The chat engine: the conversation list with its counters, each conversation's window of
// messages mirrored in the user's database, drafts and order, receiving with its sounds and
// local notifications, sending through the send operation (QVMessageTask), the push client
// started with the device token and stopped, and the clean-up at logout. The people manager,
// the group store and the shell reach it to find and remove a user's or a group's conversation
// and to merge a changed profile into the chats.
//
// Threads: the chat queue ("com.quelto.chat") is the only writer of the chat state: the list's
// changes, every conversation's window, cursor, newest message, draft and count, the messages
// and users held in them, the unread total and the chat rows of the database. Operations called
// from another thread hop onto it and wait (from the chat queue they run at once), so they have
// happened when they return; the chat queue itself never waits for another queue. The open chat
// screen never waits: it asks its changes in a turn of the chat queue that comes soon
// (onChatQueueSoon) and hears of them as every screen does, and a chat it opens is answered at
// once (openConversation). Screens hear on the main thread: the observable counts, each
// conversation's `messageOperation`, the sounds, notifications and broadcasts are delivered
// there after the change, and dropped when the sign-in they were made in has ended. Screens read
// a window through getMessages. The list itself is lock-guarded, so getConversations() is a
// snapshot from any thread, and so is what a row shows of each listed conversation (faceOf,
// QVConversation::Face): the chat queue publishes it after each change and before telling the
// screens, so the list's reads never wait behind the chat queue's work.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "chat/QVConversation.h"
#include "chat/QVKnownMessageIDs.h"
#include "chat/QVInboxTaking.h"
#include "chat/QVMessageSendLines.h"
#include "chat/QVPushInbox.h"
#include "core/QMSafeMutableArray.h"
#include "core/SignInSession.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Observable.h"
#include "foundation/ObserverToken.h"
#include "services/PushClient.h"

namespace quelto {

class QVActivityPushRemind;
class QVFriend;
class QVGroup;
class QVGroupModificationResponse;
class QVGroupTransferResponse;
class QVMessage;
class QVPushMessage;
class QVUser;
class Timer;

class QVChatsManager {
public:
    static constexpr const char* kConversationDeleteMessage = "_QV_CONVERSATION_DELETE_MESSAGE_";
    // A message's send state changed (object: the message); on the main thread, after the change.
    static constexpr const char* kMessageStateMessage = "_QV_MESSAGE_STATE_CHANGED_";
    // The sound-and-vibration gap between two received messages.
    static constexpr Duration kShakeInterval = std::chrono::seconds(3);

    QVChatsManager();
    ~QVChatsManager();
    QVChatsManager(const QVChatsManager&) = delete;
    QVChatsManager& operator=(const QVChatsManager&) = delete;

    static QVChatsManager& sharedInstance();

    DispatchQueue& chatQueue() const { return *chatQueue_; }
    // Runs `work` on the chat queue and gives its result: at once when already there, else
    // waiting for its turn.
    template <class Work>
    auto onChatQueue(Work&& work) const -> std::invoke_result_t<Work&>;
    // Runs `work` in a turn of the chat queue that comes soon, in the order asked, without
    // waiting for it: how the open chat screen asks a change (a send, a deletion, a message
    // shown read). Dropped once the sign-in it was asked in has ended; its stores go to that
    // sign-in's database only.
    void onChatQueueSoon(std::function<void()> work) const;

    // Set on the main thread.
    Observable<std::int64_t> conversationCount{0};
    Observable<std::int64_t> unReadMsgCount{0};
    Observable<bool> conversationOrderChanged{false};
    Observable<std::int64_t> pusherStatus{0};  // 0 not connected, 1 connecting, 2 connected

    // --- The list and the identity of a chat (QVChatsManager.cpp) ---
    std::vector<std::shared_ptr<QVConversation>> getConversations() const {
        return conversationsArray_.allObjects();
    }
    // The first listed conversation that is the same chat: same type, and for a group chat the
    // same group, for a single chat the same two users in either order; -1 when none. Ids are
    // compared whole (64-bit); a type other than 0 and 1 is never the same chat.
    std::int64_t getConversationIndex(const QVConversation& probe);
    // Whether the two are the same chat, by that rule; on the chat queue for listed ones.
    static bool isSameChat(const QVConversation& a, const QVConversation& b);
    // Whether the same chat is listed (or being listed for a screen that opened it); read from
    // the published faces, without waiting for the chat queue, off it.
    bool checkConversationExist(const QVConversation& conversation);
    std::shared_ptr<QVConversation> getConversation(const QVConversation& probe);
    // The listed conversation of the same chat, or this one, now listed and stored.
    std::shared_ptr<QVConversation> insertConversation(std::shared_ptr<QVConversation> conversation);
    // The same for a screen opening a chat, which never waits for the chat queue: the listed
    // conversation of the same chat, found by the published faces, or this one, which a turn
    // of the chat queue asked now lists and stores. Until then it counts as listed already:
    // whatever the chat queue lists of the same chat meanwhile (a message arriving) is this one.
    std::shared_ptr<QVConversation> openConversation(std::shared_ptr<QVConversation> conversation);
    // Puts this object in the place of the listed one of the same chat and stores it.
    void updateConversation(const std::shared_ptr<QVConversation>& conversation);
    // The message's chat (its type, its sender and its receiver), found or listed.
    std::shared_ptr<QVConversation> getConversationByMsg(const QVMessage& message);
    // The first single chat with this user on either side; the first chat of this group.
    std::shared_ptr<QVConversation> getConversationIncludeUser(const QVUser& user);
    std::shared_ptr<QVConversation> getConversationIncludeGroup(const QVGroup& group);
    // Forgets it with its row and messages, recounts, and tells the screens. Null removes
    // nothing but still recounts and tells them.
    void removeConversation(const std::shared_ptr<QVConversation>& conversation);
    // Removes it as above when it is listed and holds no message, asked and done in one turn:
    // a message stored meanwhile either keeps it or comes after, into a chat of its own.
    void removeConversationIfEmpty(const std::shared_ptr<QVConversation>& conversation);

    // What a screen shows of a conversation: the face the chat queue last published, read
    // without waiting for its turn (on the chat queue, the conversation as it is now). A
    // conversation never listed has none yet, and is read on the chat queue.
    QVConversation::Face faceOf(const QVConversation& conversation) const;

    // --- Peers, titles and muting (QVChatsManager.cpp); the caller's thread reads the people
    // manager's records, the main thread for screens ---
    std::optional<std::string> getConversationTitle(const QVConversation& conversation) const;
    std::optional<std::string> getConversationURL(const QVConversation& conversation) const;
    std::shared_ptr<QVFriend> getConversationTargetFriend(const QVConversation& conversation) const;
    std::shared_ptr<QVUser> getConversationTargetUser(const QVConversation& conversation) const;
    // The receiver of a new message: the group, or the other user; none for another type.
    std::optional<std::int64_t> getConversationOutReceive(const QVConversation& conversation) const;
    bool getDisturbStateByConversation(const QVConversation& conversation) const;
    // The same, except that a type other than 0 and 1 is never muted.
    bool chatNoDisturbSetting(const QVConversation& conversation) const;

    // --- Order and authors (QVChatsManager.cpp) ---
    // Moves it to the front.
    void updateConversationOrder(const std::shared_ptr<QVConversation>& conversation);
    // Newest draft-or-newest-message send time first; a chat with neither goes last.
    void resetConversationOrder();
    // Merges a changed profile into the chats and messages that show that user.
    void updateMessageAuthorAsyncWithUser(const QVUser& user);

    // --- A conversation's messages (QVChatsManagerMessages.cpp) ---
    // A window holds at most kMaxWindowMessages messages (separators aside): past that its
    // oldest go back to the table only, down to kWindowMessages, and the cursor moves past them;
    // a screen reads them back as older pages. A window shown on a screen is trimmed only while
    // the screen follows the newest rows (holdWindow), so what the user reads stays.
    static constexpr std::size_t kWindowMessages = 200;
    static constexpr std::size_t kMaxWindowMessages = 250;
    // A copy of the window, for screens.
    std::vector<std::shared_ptr<QVMessage>> getMessages(const QVConversation& conversation) const;
    // In the window (newest first), else in the conversation's table.
    bool checkMessageExist(const QVMessage& message, const std::shared_ptr<QVConversation>& conversation);
    // The window rows removed (the message, and the separator before it when nothing but a
    // separator follows it); none when the message is not in the window. A message that left the
    // window goes from the table all the same, by its msg_id.
    std::optional<std::vector<std::size_t>> removeMessage(const QVMessage& message,
                                                          const std::shared_ptr<QVConversation>& conversation);
    // Rewrites the stored message in place; a message without a row, or of a chat no longer
    // listed, gets none.
    void updateMessage(const QVMessage& message, const std::shared_ptr<QVConversation>& conversation);
    // Reads the page before the cursor into the front of the window, then hands it (empty when
    // nothing is left) to `result` on the chat queue.
    void readPrePageMessageToConversation(
        const std::shared_ptr<QVConversation>& conversation,
        std::function<void(std::vector<std::shared_ptr<QVMessage>>)> result);
    void leaveConversation(const std::shared_ptr<QVConversation>& conversation);
    // Empties the window and drops the table; the conversation stays listed.
    void clearMessageInConversation(const std::shared_ptr<QVConversation>& conversation);

    // Chat queue, for the screen showing the conversation (`screen`, held weakly): no message
    // arriving trims its window while the screen lives and until releaseWindow; when
    // `showingNewest` (the screen follows the newest rows, far below what goes) the window is
    // trimmed now instead.
    void holdWindow(const std::shared_ptr<QVConversation>& conversation, std::weak_ptr<const void> screen,
                    bool showingNewest);
    // The screen has left: the window goes back within its bound unless another screen holds it.
    void releaseWindow(const std::shared_ptr<QVConversation>& conversation, const std::weak_ptr<const void>& screen);

    // The chat's unread messages, kept as its messages come, go and are read.
    std::int64_t getUnReadMsgCountInConversation(const QVConversation& conversation) const;
    // A message a screen showed: read, stored so, and no longer counted in the chat's count or
    // the unread total. Nothing for a message no longer in the window.
    void markMessageRead(const std::shared_ptr<QVMessage>& message, const std::shared_ptr<QVConversation>& conversation);
    // Every message of the chat read, also those that left the window unread.
    void updateConversationMessageToRead(const std::shared_ptr<QVConversation>& conversation);
    // Counts every window's unread flags again, and the total.
    void updateUnReadMessageCount();

    // A listed conversation keeps the draft when its text is new, and moves to the front.
    void sendMessageToDraft(const std::shared_ptr<QVMessage>& message,
                            const std::shared_ptr<QVConversation>& conversation);
    void cleanDraftMessage(const std::shared_ptr<QVConversation>& conversation);
    // Main thread: the draft a chat screen leaves its chat with (null drops the chat's draft),
    // stored as above in a turn of the chat queue that comes soon, in the order asked. Until
    // then it is the chat's draft on its way, which this manager alone keeps: a screen opening
    // the chat shows it, and the logout stores it before the database closes.
    void keepDraftSoon(const std::shared_ptr<QVConversation>& conversation, std::shared_ptr<QVMessage> draft);
    // Main thread: the draft text a screen shows for the chat: the one on its way, else the
    // stored one; none without a draft.
    std::optional<std::string> draftTextOf(const QVConversation& conversation) const;
    // The logout, while the database of the sign-in `ending` is still open: every draft on its
    // way is stored into it now, and none stays.
    void storeDraftsOnTheirWay(const SignInSession& ending);
    // How many drafts are on their way, for tests.
    std::size_t countDraftsOnTheirWay() const;

    // --- Sending (QVChatsManagerSend.cpp) ---
    // A new message of a listed chat: shown (after its separator when due) and stored at once,
    // sending, then handed to its send operation; the sent sound when the user has sounds on;
    // the chat moves to the front. Nothing at all for a chat that is not listed.
    void sendMessage(const std::shared_ptr<QVMessage>& message, const std::shared_ptr<QVConversation>& conversation);
    // A new message of mine carrying the text or the files of `existing` (text, picture and
    // voice only), sent as above into a listed chat, which keeps its place; the sent sound
    // always plays.
    void forwardMessage(const std::shared_ptr<QVMessage>& existing,
                        const std::shared_ptr<QVConversation>& conversation);
    // The send operation's outcome, already written into the message and stored: the chat's
    // row takes the window's count.
    void handleMessageSucceed(const std::shared_ptr<QVMessage>& message,
                              const std::shared_ptr<QVConversation>& conversation);
    void handleMessageFailed(const std::shared_ptr<QVMessage>& message,
                             const std::shared_ptr<QVConversation>& conversation);

    // --- Sending again (QVChatsManagerMessages.cpp) ---
    // Marks the message sending, stores that and queues its send; its place, id and time stay.
    void resendMessage(const std::shared_ptr<QVMessage>& message, const std::shared_ptr<QVConversation>& conversation);
    // A message found still sending when its table is read: sent again once per sign-in, and
    // only when this device wrote it.
    void resendLeftSending(const std::shared_ptr<QVMessage>& message,
                           const std::shared_ptr<QVConversation>& conversation);
    // Queues the message's send operation (QVMessageTask), whose outcome comes back to the two
    // handlers above, behind the sends of its chat that have not ended (QVMessageSendLines).
    // Tests may take the messages to send instead.
    using MessageTaskInserter =
        std::function<void(const std::shared_ptr<QVMessage>&, const std::shared_ptr<QVConversation>&)>;
    void setMessageTaskInserter(MessageTaskInserter inserter);
    void insertMessageTask(const std::shared_ptr<QVMessage>& message,
                           const std::shared_ptr<QVConversation>& conversation);
    // Chat queue: the send of `message` is over; its chat's next send starts.
    void messageSendEnded(const std::shared_ptr<QVMessage>& message);

    // --- Receiving (QVChatsManagerReceive.cpp) ---
    // The entry of the push client and the drain: a received message's JSON. Local-only fields
    // are never taken from it. It is stored only while `session`, the sign-in it was received
    // in, is current, checked in the chat-queue turn that stores it.
    void receiveMessage(const nlohmann::json& messageJson, const SignInSession& session = {});
    // The same for a message already read (the group alert lines).
    void receiveMessage(const std::shared_ptr<QVMessage>& message, const SignInSession& session = {});
    static bool isMessageSupportNow(const QVMessage& message);
    // Appends a separator before the message when it starts a new hour or comes two or more
    // minutes after the newest one.
    void insertTimeMessage(const QVMessage& message, const std::shared_ptr<QVConversation>& conversation);

    // --- Sounds and notices (QVChatsManagerNotices.cpp); main thread ---
    bool calculateShakeInterval();
    bool getNoDisturbState() const;
    bool isBetweenTimeString() const;
    static Date getCustomDateWithHour(int hour, int minute, bool isAnotherDay);
    void localPushAlert(const QVMessage& message, const QVConversation& conversation);
    std::string getLocalPushContent(const QVMessage& message) const;
    std::optional<std::string> getPublishMessageAlert(const QVMessage& message) const;
    void localActivityAlert(std::int32_t action, const QVActivityPushRemind& activity);
    void localFriendAlert(std::int32_t action, QVFriend& record);
    static std::string getActivityLocalPushContent(std::int32_t action, const QVActivityPushRemind& activity);
    static std::string getFriendLocalPushContent(std::int32_t action, QVFriend& record);
    void showLocalPushAlert(const std::string& text);

    std::int64_t badgeNumber() const { return localUnReadMessageBadgeNumber_; }
    void cleanBadgeNumber() { localUnReadMessageBadgeNumber_ = 0; }

    // --- The push client and the drain (QVChatsManagerPush.cpp, QVChatsManagerDrain.cpp) ---
    // Main thread: the client is started, stopped and watched there, and only while signed in:
    // a client receives for the sign-in it was made in, and one of an earlier sign-in gives way
    // at the next start. Its status is its own: connected once its registration is answered,
    // not connected once it fails or stops; messages stored say nothing of it. Its reports are
    // handled on the chat queue (a failure on the main thread), and only while it is the running
    // client: a report of a stopped client does nothing. Every payload a client takes goes into
    // the inbox of its sign-in, also once it has been stopped; what a logout leaves there waits
    // for that user's next sign-in.
    //
    // Order: every payload the client takes goes first into the user's push inbox
    // (QVPushInbox), committed before the broker hears of it; the chat queue takes the inbox in
    // batches in the order it was filled, across clients and starts (QVChatsManagerInbox.cpp).
    // From a client's registration until the drain that follows it has ended (and while any
    // drain runs: one at a time, one more asked at most), the inbox waits, so live messages are
    // stored after what the drains bring and each chat keeps the order its messages were sent in.
    static constexpr Duration kPushWatchInterval = std::chrono::seconds(10);
    // The payloads the chat queue takes at one turn are stored in one transaction, batches of
    // about this many bytes: a screen or a store waiting for the database waits one batch.
    static constexpr std::size_t kMaxBatchBytes = 1024 * 1024;
    // A batch that could not be stored (a full disk) stays in the inbox and is tried again after
    // this long.
    static constexpr Duration kInboxRetryInterval = std::chrono::seconds(10);
    static constexpr const char* kAppVersionForPush = "0.0.0";
    static constexpr const char* kOfflineMessagePath = "/message/?page_size=32";

    // Makes the client with the settings' credentials when none of this sign-in runs, then
    // watches it; nothing while signed out.
    void startGeTui();
    void stopGeTui();
    // Starts the client when none runs and hands it the token ("" for none).
    void registerTokenToGeTui(const std::string& deviceToken);
    void startPushWatchTimer();
    void stopPushWatchTimer();
    // Every 10 s: a client that has failed, or has not got connected, is replaced (under the
    // same identifier), unless it has not failed and either read from its connection or handed
    // over a payload since the last look (a kept session's backlog comes ahead of the
    // registration, on a slow link for longer than the interval), or its identifier is being
    // registered with the API server (that request's answer decides).
    void pushWatchAction();
    // Registers the client identifier with the API server; on success the drain follows, and
    // live messages are held from now until it has ended. Nothing is sent without an
    // identifier or without network. `client`, the number of the client that reported it (0
    // when unknown), lets the answer set the status only while that client runs.
    void registerPush(const std::optional<std::string>& clientID, std::uint64_t client = 0);
    // Asks the server to forget the identifier (at logout).
    void ungisterPush(const std::optional<std::string>& clientID);
    // Reads the server's queue of undelivered messages at `url` again and again while it
    // brings messages not seen in this drain and its sign-in lasts; live messages are held
    // meanwhile. While a drain runs, one more is asked for after it instead.
    void readOfflineMessage(const std::string& url);
    // Chat queue: the identifier of client number `client`, made in `session`: kept and
    // registered while that sign-in lasts.
    void didRegisterClientTask(const std::string& clientID, std::uint64_t client, const SignInSession& session);
    // Chat queue: one payload's bytes of the sign-in `session`, parsed and stored, or its event
    // handed on.
    void receiveTask(const std::string& payload, const SignInSession& session = {});
    // Any thread: a chat-queue turn soon takes a batch of the push inbox, unless one is asked
    // already (the database's opening asks it for what an earlier run left there).
    void askInboxTake();

    // --- The push events (QVChatsManagerDispatch.cpp and its neighbours) ---
    static constexpr const char* kAccountLoginOnOtherDeviceMessage = "_QV_ACCOUNT_LOGIN_ON_OTHER_DEVICE_";
    // Any thread: the event is handled on the main thread, where the records it changes live,
    // unless `session`, the sign-in it came in, has ended by then. A carrier's message id names
    // its alert line (a carrier taken before never comes here: arrivalOfMessage).
    void handInAppPushByAction(const QVPushMessage& push, const std::optional<std::string>& msgID,
                               const SignInSession& session = {});
    // Whether a content-type-4 message may carry an event: one from the service itself (no
    // sender, or the system account the settings name), never a peer's.
    static bool isServiceCarrier(const QVMessage& message);

    // At logout, once the sign-in has ended: the push client stopped, then the conversations,
    // the drain's and the inbox's state forgotten, the counts 0, and the server asked to
    // forget the push client identifier (while the token is still set), which a fresh one
    // replaces for the next sign-in.
    void clean();

private:
    // Chat queue: makes the send's operation and queues it.
    void startMessageTask(const QVMessageSendLines::Send& send);

    // The values of a chat's identity, read on the chat queue.
    struct ChatIdentity {
        std::int32_t type = 0;
        std::int64_t fromUserID = 0;
        std::int64_t toUserOrGroup = 0;
    };
    ChatIdentity identityOf(const QVConversation& conversation) const;
    // The single chat's other user: the one of the two that is not the signed-in user.
    static std::int64_t peerIDOf(const ChatIdentity& identity);
    bool mutedChat(const ChatIdentity& identity) const;

    // Runs `change` on the main thread (now when already there), unless `session`, by default
    // the sign-in it was asked in, has ended by then.
    static void onMainThread(std::function<void()> change, const SignInSession& session = {});
    // The counts and the conversation's operation, told to the screens.
    void publishConversationCount();
    void publishUnreadTotal(const SignInSession& session = {});
    void publishOrderChanged();
    static void publishOperation(const std::shared_ptr<QVConversation>& conversation, std::int32_t operation);
    // A message received into the conversation: its face, then the unread total and the
    // conversation's change, set in one main-thread turn.
    void publishReceived(const std::shared_ptr<QVConversation>& conversation, const SignInSession& session);
    static void publishMessageState(const std::shared_ptr<QVMessage>& message);

    // Chat queue: the face of the conversation as it is now; published for screens.
    static QVConversation::Face composeFace(const QVConversation& conversation);
    static void publishFace(QVConversation& conversation);
    void recount();
    // Chat queue. A chat-queue look at the list lists the chats screens opened first.
    std::int64_t indexOfSameChat(std::int32_t type, std::int64_t from, std::int64_t to);
    std::int64_t indexOfSameChat(const QVConversation& probe);
    std::vector<std::shared_ptr<QVConversation>> listedNow();
    // Chat queue: lists and stores the conversations screens opened.
    void listOpenings();
    // Under listingMutex_: the openings moved into the list, to be stored (storeListed).
    std::vector<std::shared_ptr<QVConversation>> addOpenings();
    void storeListed(const std::vector<std::shared_ptr<QVConversation>>& added);
    std::shared_ptr<QVConversation> listConversation(std::shared_ptr<QVConversation> conversation);
    // Off the chat queue, under listingMutex_: the listed or opening conversation of the chat.
    std::shared_ptr<QVConversation> listedOrOpening(const ChatIdentity& identity) const;
    void moveToFront(const std::shared_ptr<QVConversation>& conversation);
    // Lets the window's oldest messages go past its bound (trimWindow), unless a screen holds it.
    void boundWindow(QVConversation& conversation);
    void trimWindow(QVConversation& conversation);
    // Deletes the row of a message no longer in the window, which lies before the cursor.
    void removeMessageLeftWindow(const QVMessage& message, const std::shared_ptr<QVConversation>& conversation);
    // A message is gone from the chat: the screens hear of it, and the total counts it no more
    // when it counted unread.
    void messageRemoved(const std::shared_ptr<QVConversation>& conversation, bool countedUnread);
    // The chat's unread count changed by `delta`: so does the total, while the chat is listed.
    void unreadChanged(const QVConversation& conversation, std::int64_t delta);
    // Appends it (after its separator when due) and stores it, its conversation's row soon after;
    // false, with the window as it was, when its table holds it already.
    bool appendAndStoreReceived(const std::shared_ptr<QVMessage>& message,
                                const std::shared_ptr<QVConversation>& conversation);
    // After a message is stored: sound, vibration and notice on the main thread.
    void announceReceived(const std::shared_ptr<QVMessage>& message, const std::shared_ptr<QVConversation>& conversation,
                          const SignInSession& session);
    bool mayNotify(bool muted);
    void raiseBadgeAndShow(const std::string& text);
    void unregisterClientID();
    // Whether the conversation itself (by its id, so its table) is listed.
    bool isListed(const QVConversation& conversation) const;
    // Shows and stores a message of mine, sending, and queues its send.
    void appendAndStoreSent(const std::shared_ptr<QVMessage>& message,
                            const std::shared_ptr<QVConversation>& conversation);
    void playSentSound(bool always);
    void storeCountAfterSend(const std::shared_ptr<QVConversation>& conversation);

    // --- Push client internals (QVChatsManagerPush.cpp) ---
    class PushReports;
    // Main thread: client number `client` reported a failure; the watch replaces it.
    void clientFailed(std::uint64_t client);
    // Main thread, or at once when called there: what the screens show of the push client.
    void setPusherStatus(std::int64_t status);
    void followReachability(bool reachable);

    // --- The push inbox and what payloads carry (QVChatsManagerInbox.cpp); chat queue ---
    // An in-app event that arrived, live or in a service's carrier: the carrier's msg_id, known
    // in its chat once the event has run.
    // An event taken from the inbox has its sequence there (0 for one a drain brought).
    struct ArrivedEvent {
        std::shared_ptr<QVPushMessage> push;
        std::optional<std::string> msgID;
        std::string chat;
        std::int64_t sequence = 0;
    };
    // What a payload or a received message comes to: nothing (dropped, logged), a chat message
    // to store, or an event to run.
    using Arrival = std::variant<std::monostate, std::shared_ptr<QVMessage>, ArrivedEvent>;
    // The messages of a batch from its start, up to its first event: where they end, and whether
    // their transaction committed.
    struct InboxStretch {
        std::size_t end = 0;
        bool stored = false;
    };
    // Unless something holds the inbox (inboxWaits), its oldest batch of the sign-in: chat
    // messages stored in one transaction and removed once it committed; then the events that
    // follow, run on the main thread and removed once they have run. Another turn is asked for
    // the rest; a batch that did not commit is tried again after kInboxRetryInterval.
    void takeInboxBatch();
    InboxStretch storeMessageStretch(const std::vector<QVPushInbox::Entry>& batch, std::size_t first,
                                     const SignInSession& session);
    void runEventStretch(const std::vector<QVPushInbox::Entry>& batch, std::size_t first, const SignInSession& session);
    // Whether a registration or a drain holds live messages, events are being run or a failed
    // batch waits for its next try.
    bool inboxWaits() const;
    void retryInboxLater(const SignInSession& session);
    Arrival arrivalOfPayload(const std::string& payload);
    // A carrier of an event: a peer's is dropped, and so is one whose msg_id is known in its
    // chat or in hand (run and not yet recorded); the others are in hand from now.
    Arrival arrivalOfMessage(const std::shared_ptr<QVMessage>& message);
    void forgetInHand(const ArrivedEvent& event);
    // A received chat message: one whose msg_id was taken or sent before is dropped, a service
    // carrier is run, a peer's carrier dropped, and every other message received.
    void routeReceivedMessage(const std::shared_ptr<QVMessage>& message, const SignInSession& session);
    // Stored, unless its msg_id was taken or sent before in its chat.
    void storeArrived(const std::shared_ptr<QVMessage>& message, const SignInSession& session);
    // Chat queue: whether the message comes the first time in its sign-in, which is current;
    // its id is then recorded. One without an id is not recorded.
    bool takenFirstTime(const QVMessage& message, const SignInSession& session);
    // Runs the events on the main thread in one turn, unless `session` has ended by then; back
    // on the chat queue their carriers' ids are recorded, and `afterwards` hears whether that
    // committed.
    void handOnEvents(std::vector<ArrivedEvent> events, const SignInSession& session,
                      std::function<void(bool recorded)> afterwards = {});
    bool recordCarriers(const std::vector<ArrivedEvent>& events, const SignInSession& session);
    // Runs `work`, whose chat writes go in one transaction; when that does not commit, the
    // messages it put into windows are stored when they come again (storeAgainIfUnstored).
    bool storeInOneTransaction(const std::function<void()>& work);
    void noteAppended(const QVConversation& conversation, const std::string& msgID);
    void storeAgainIfUnstored(const QVConversation& conversation, const QVMessage& shown);

    // --- The drain (QVChatsManagerDrain.cpp); chat queue unless said ---
    struct AskedDrain {
        std::string url;
        SignInSession session;
    };
    // Starts a drain of `url` for `session`, or, while one runs, asks for one more after it.
    void askDrain(const std::string& url, const SignInSession& session);
    // Any thread: one page of the drain; the next follows while a page brings a message not
    // seen in it and its sign-in lasts. Its end (nothing new, or a failure) ends the drain.
    void readOfflinePage(const std::string& url, std::shared_ptr<std::unordered_set<std::string>> seen,
                         const SignInSession& session);
    // Callback queue: stores a drained page, a batch a chat-queue turn; whether it brought a
    // message not seen in this drain.
    bool storeDrainedPage(const std::vector<std::shared_ptr<QVMessage>>& page, std::unordered_set<std::string>& seen,
                          const SignInSession& session);
    // The running drain has ended: the one asked meanwhile starts, else the inbox is taken.
    void drainEnded(const SignInSession& session);
    // A registration's answer: a drain follows a success; the inbox is taken once nothing holds
    // it.
    void registrationAnswered(bool registered, const SignInSession& session);
    // Whether a registration or a drain holds live messages in the inbox.
    bool drainHolds() const;
    // The event a content-type-4 message carries in its text; none for an alert line.
    static std::shared_ptr<QVPushMessage> carriedEvent(const QVMessage& message);

    // --- Event handlers, main thread (QVChatsManagerDispatch.cpp, QVChatsManagerGroupEvents.cpp) ---
    // Runs the event; one taken from the inbox is recorded as run first (in the user's database),
    // so when a kill before its removal brings it again, it changes what it changes once more
    // (each change is made by id) but counts and alerts nothing: `firstRun` false. A handler
    // that fails with an exception sets its event aside (logged), never to run again.
    void runEvent(const ArrivedEvent& event);
    void dispatchEvent(std::int32_t action, const nlohmann::json* data, const std::optional<std::string>& msgID,
                       bool firstRun);
    void handleGroupByAction(std::int32_t action, const nlohmann::json* data, const std::optional<std::string>& msgID,
                             bool firstRun);
    void handleFriendByAction(std::int32_t action, const nlohmann::json* data, bool firstRun);
    void handleActivityByAction(std::int32_t action, const nlohmann::json* data, bool firstRun);
    void handleEvaluationByAction(std::int32_t action, const nlohmann::json* data);
    void handlePublishUpdateByAction(std::int32_t action);
    void handleSettingsByAction(std::int32_t action);
    // The group alert lines: written into the group's chat under the carrier's id.
    void generateAddMembersToGroupMessage(const QVGroup& group, const QVGroupModificationResponse& event,
                                          const std::string& msgID);
    void generateRemoveMemberFromGroupMessage(const QVGroup& group, const QVGroupModificationResponse& event,
                                              const std::string& msgID);
    void generateMemberQuitFromGroupMessage(const QVGroup& group, const QVGroupModificationResponse& event,
                                            const std::string& msgID);
    void generateMemberApplyFromGroupMessage(const QVGroup& group, const QVGroupModificationResponse& event,
                                             const std::string& msgID);
    void generateTransferGroupOwner(const QVGroup& group, const QVGroupTransferResponse& event,
                                    const std::string& msgID);
    void writeGroupAlert(const QVGroup& group, const std::string& text, const std::shared_ptr<QVUser>& sender,
                         const std::string& msgID);
    // Destructive events are only hints: the server is asked first, and the local copy goes
    // only when it confirms.
    static void confirmFriendRemoved(const std::shared_ptr<QVFriend>& record);
    static void confirmGroupLeft(const std::shared_ptr<QVGroup>& group);
    static void deleteGroupWithChat(const QVGroup& group);
    // Rewrites the conversation's row once the chat queue has done what it was asked before, so
    // messages that arrive together rewrite each row once.
    void rewriteRowSoon(const std::shared_ptr<QVConversation>& conversation);
    void rewritePendingRows();

    // --- Drafts on their way (QVChatsManagerDrafts.cpp) ---
    struct DraftOnItsWay {
        std::shared_ptr<QVConversation> conversation;
        std::shared_ptr<QVMessage> draft;  // null: the chat's draft dropped
        std::optional<std::string> text;   // the draft's, read on the main thread
        std::uint64_t save = 0;            // which keepDraftSoon asked it
    };
    // Chat queue: stores the chat's draft on its way when it is still the one that save asked,
    // and then lets it go.
    void storeDraftOnItsWay(const QVConversation* conversation, std::uint64_t save);
    // Chat queue: into the chat and its row, in the sign-in of the work running.
    void storeDraft(const DraftOnItsWay& kept);

    std::shared_ptr<DispatchQueue> chatQueue_;
    QMSafeMutableArray<QVConversation> conversationsArray_;
    // Makes listing a chat one step whoever asks it: the chat queue's look and addition, and a
    // screen's look and opening, so a chat is listed once. Held for a look at the list only.
    mutable std::mutex listingMutex_;
    // The conversations screens opened that the chat queue has not listed yet.
    std::vector<std::shared_ptr<QVConversation>> openings_;

    // On the chat queue.
    std::int64_t unreadTotal_ = 0;
    bool drainRunning_ = false;
    std::optional<AskedDrain> nextDrain_;
    std::int32_t registrationsAwaited_ = 0;
    // Taking the inbox and what drains bring: its turns, what holds it, the carriers in hand and
    // the messages shown and not stored ("<conversation>|<msg_id>").
    QVInboxTaking inboxTaking_;
    std::unordered_set<std::string> resentLeftSending_;
    // The ids of the messages taken from the service or sent, of this sign-in.
    QVKnownMessageIDs knownMessages_;
    std::vector<std::shared_ptr<QVConversation>> rowsToRewrite_;
    MessageTaskInserter messageTaskInserter_;
    QVMessageSendLines sendLines_;

    // Any thread, under draftsMutex_: the drafts on their way, one a chat, the newest asked.
    mutable std::mutex draftsMutex_;
    std::vector<DraftOnItsWay> draftsOnTheirWay_;
    std::uint64_t draftSaves_ = 0;

    // On the main thread.
    std::optional<Date> shakeStartTime_;
    std::int64_t localUnReadMessageBadgeNumber_ = 0;
    std::shared_ptr<PushReports> pushReports_;
    // The clients made so far (each one's number), and the one whose identifier is being
    // registered with the API server (0 none); whether the running one has failed.
    std::uint64_t pushersMade_ = 0;
    bool pusherFailed_ = false;
    std::uint64_t pusherRegistering_ = 0;
    // What shows a client at work between two looks of the watch: the bytes it has read and the
    // payloads it has handed over.
    struct PushProgress {
        std::uint64_t bytesRead = 0;
        std::uint64_t payloadsKept = 0;
        bool operator==(const PushProgress&) const = default;
    };
    // The running client's, at the watch's last look.
    PushProgress pushProgressAtLastWatch_;
    // Destroyed before the reports it reports to.
    std::unique_ptr<PushClient> pusher_;
    std::unique_ptr<Timer> pusherWatchTimer_;
    ObserverToken reachabilityObservation_;
};

template <class Work>
auto QVChatsManager::onChatQueue(Work&& work) const -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if (chatQueue_->isCurrent()) {
        return work();
    }
    if constexpr (std::is_void_v<Result>) {
        chatQueue_->sync([&] { work(); });
    } else {
        std::optional<Result> result;
        chatQueue_->sync([&] { result.emplace(work()); });
        // A queue that has closed (the context ending) runs nothing.
        return result ? std::move(*result) : Result{};
    }
}

}  // namespace quelto
