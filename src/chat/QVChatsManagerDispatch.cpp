// The push event dispatcher: every in-app event, live or carried by a chat message, is handed
// to the manager that owns it by the range of its action number. It runs on the main thread,
// where the people, group and post records and the managers' flags change.

#include <nlohmann/json.hpp>

#include "activities/QVActivityPushRemind.h"
#include "activities/QVActivityRemindManager.h"
#include "chat/PushEventData.h"
#include "chat/QVChatsManager.h"
#include "chat/QVPushMessage.h"
#include "comments/LikeCommentManager.h"
#include "comments/QVCommentPushMsgResponse.h"
#include "core/QVDBManager.h"
#include "core/VersionUpdate.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVFriendAddResultResponse.h"
#include "people/QVUser.h"
#include "publishing/QVLikePushMsgResponse.h"
#include "publishing/QVPublishAtomManger.h"

namespace quelto {

namespace {

// Both ends are inclusive. The dispatcher's ranges leave gaps between them, so 98 counts as a
// group event and 101 as a friend event, while 99 and 100 match nothing and are dropped without a
// log line.
bool actionWithin(std::int32_t action, std::int32_t first, std::int32_t last) {
    return action >= first && action <= last;
}

}  // namespace

// A single push takes the same path as a batch, as a list of one. The push is copied into shared
// ownership, so the event stays valid after the caller's reference is gone.
void QVChatsManager::handInAppPushByAction(const QVPushMessage& push, const std::optional<std::string>& msgID,
                                           const SignInSession& session) {
    handOnEvents({ArrivedEvent{std::make_shared<QVPushMessage>(push), msgID, {}}}, session);
}

void QVChatsManager::runEvent(const ArrivedEvent& event) {
    // A push without an action becomes 0, which lies below every range, so dispatchEvent does
    // nothing with it.
    const std::int32_t action = event.push->action.value_or(0);
    // An event with sequence 0 counts as a first run and never reaches the database. For any
    // other, the database is asked before the handler starts, so the answer doesn't depend on
    // whether the handler succeeds.
    const bool firstRun = event.sequence == 0 || QVDBManager::sharedInstance().recordPushEventRun(event.sequence);
    // A handler's fault must not end the app at every start, as an event left in the inbox would.
    try {
        // The handlers borrow the raw data pointer, which may be null. The event's push keeps the
        // data alive for the length of this call.
        dispatchEvent(action, event.push->data.get(), event.msgID, firstRun);
    } catch (const std::exception& failure) {
        debugLog("push event ", action, " set aside: its handler failed (", failure.what(), ")");
    } catch (...) {
        debugLog("push event ", action, " set aside: its handler failed");
    }
}

// An event can come through here more than once. Here and in the friend and activity handlers,
// firstRun holds back only what the user would notice twice, such as an alert, while the changes
// to records and counts are made on each run. The handlers that don't receive the flag act the
// same every time.
void QVChatsManager::dispatchEvent(std::int32_t action, const nlohmann::json* data,
                                   const std::optional<std::string>& msgID, bool firstRun) {
    if (actionWithin(action, 1, 98)) {
        handleGroupByAction(action, data, msgID, firstRun);
    } else if (actionWithin(action, 101, 198)) {
        handleFriendByAction(action, data, firstRun);
    } else if (actionWithin(action, 201, 298)) {
        handleActivityByAction(action, data, firstRun);
    } else if (actionWithin(action, 301, 398)) {
        handleEvaluationByAction(action, data);
    } else if (action == 401) {
        // Taken again at the user's next sign-in here (the logout it made left it in the inbox),
        // it must not end that one.
        if (firstRun) {
            NotificationCenter::defaultCenter().post(kAccountLoginOnOtherDeviceMessage);
        }
    } else if (action == 402) {
        QVContactsManager::sharedInstance().setRecommendPublicAccountCount(1);
        QVDBManager::sharedInstance().updateRecommendAccountForUser();
    } else if (actionWithin(action, 501, 598)) {
        handlePublishUpdateByAction(action);
    } else if (actionWithin(action, 601, 698)) {
        handleSettingsByAction(action);
    }
}

// --- Friends ---

void QVChatsManager::handleFriendByAction(std::int32_t action, const nlohmann::json* data, bool firstRun) {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    switch (action) {
        case 101:
            if (auto request = readPushEventData<QVFriend>(data)) {
                // The request is added on a repeated run too; only the alert depends on firstRun.
                people.addPendingFriendsAtom({request}, true);
                if (firstRun) {
                    localFriendAlert(action, *request);
                }
            }
            return;
        case 102:
            // Both the insert and the alert use friend_info, so an answer without it is skipped
            // whole.
            if (auto answer = readPushEventData<QVFriendAddResultResponse>(data); answer && answer->friend_info) {
                // Only 1 adds the friend and only 0 is logged as a refusal; any other value passes
                // without effect.
                if (answer->approved == 1) {
                    people.insertFriend(answer->friend_info);
                    if (firstRun) {
                        localFriendAlert(action, *answer->friend_info);
                    }
                } else if (answer->approved == 0) {
                    debugLog("friend request refused");
                }
            }
            return;
        case 103:
            // confirmFriendRemoved reads friend_info without testing it, so this check has to come
            // first.
            if (auto record = readPushEventData<QVFriend>(data); record && record->friend_info) {
                confirmFriendRemoved(record);
            }
            return;
        case 104:
            if (auto user = readPushEventData<QVUser>(data)) {
                people.updateFriendInfoByUser(user);
            }
            return;
        default:
            return;
    }
}

// The event alone deletes nothing. The lambda holds the shared record, which keeps it alive until
// the server's answer arrives.
void QVChatsManager::confirmFriendRemoved(const std::shared_ptr<QVFriend>& record) {
    const std::int64_t userID = record->friend_info->id;
    // The whole list from the server prunes the friend when the server no longer has them;
    // then their chat goes too.
    QVContactsManager::sharedInstance().requestFriendsFromServer([record, userID](bool success) {
        QVContactsManager& people = QVContactsManager::sharedInstance();
        // After a failed request the local list proves nothing, so the friend is kept. After a
        // successful one, finding the user still listed means the removal didn't hold.
        if (!success || people.getFriendByID(userID)) {
            debugLog("friend removal not confirmed by the server; kept");
            return;
        }
        people.deleteFriend(record);
    });
}

// --- Activities, likes and comments, new posts, settings ---

void QVChatsManager::handleActivityByAction(std::int32_t action, const nlohmann::json* data, bool firstRun) {
    // The dispatcher sends 201 to 298 here, but only 201 to 215 count: 216 returns before the
    // unread count is touched.
    if (!actionWithin(action, 201, 215)) {
        return;
    }
    // The count goes up before the data is read, so an event with unreadable data still counts but
    // raises no alert.
    QVActivityRemindManager::sharedInstance().increaseUnReadAtoms();
    // On a repeated run the data isn't even parsed.
    if (auto event = firstRun ? readPushEventData<QVActivityPushRemind>(data) : nullptr) {
        localActivityAlert(action, *event);
    }
}

void QVChatsManager::handleEvaluationByAction(std::int32_t action, const nlohmann::json* data) {
    LikeCommentManager& notices = LikeCommentManager::sharedInstance();
    // Parsing serves only as a check that the payload is readable; its content is dropped, and
    // each accepted event passes on 1.
    if (action == 301 && readPushEventData<QVLikePushMsgResponse>(data)) {
        notices.updateUnReadLikes(1);
    } else if (action == 302 && readPushEventData<QVCommentPushMsgResponse>(data)) {
        notices.updateUnReadComments(1);
    }
}

// The action number alone picks the counter, so no payload is needed; 504 to 598 change nothing.
void QVChatsManager::handlePublishUpdateByAction(std::int32_t action) {
    QVPublishAtomManger& posts = QVPublishAtomManger::sharedInstance();
    switch (action) {
        case 501:
            posts.increaseBlogUpdateAtom();
            return;
        case 502:
            posts.increaseActivityUpdateAtom();
            return;
        case 503:
            posts.increaseVoteUpdateAtom();
            return;
        default:
            return;
    }
}

void QVChatsManager::handleSettingsByAction(std::int32_t action) {
    // Of the settings range only 601 has an effect; 602 to 698 are ignored.
    if (action == 601) {
        VersionUpdate::checkVersion({});
    }
}

}  // namespace quelto
