// The received-message sound's gap, the user's no-disturb window, and the local notifications
// of chat messages and of activity and friend events with the app badge. Main thread: the texts
// read the people manager's names.

#include "chat/QVChatsManager.h"

#include <climits>
#include <ctime>

#include "activities/QVActivityPushRemind.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/GlobalData.h"
#include "core/LocalizedFormat.h"
#include "foundation/AppContext.h"
#include "groups/QVGroup.h"
#include "people/QVActivityMember.h"
#include "people/QVFriend.h"
#include "people/QVNoDisturbPeriod.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "services/UIApplication.h"

namespace quelto {

namespace {

constexpr const char* kDefaultSoundName = "UILocalNotificationDefaultSoundName";

// A missing user or a user without a name gives an empty string, so the sentence is still built,
// with a blank where the name would stand.
std::string displayNameOf(const std::shared_ptr<QVUser>& user) {
    return user ? user->getUserDisplayName().value_or("") : "";
}

std::string titleOf(const QVActivityPushRemind& event) {
    return event.activity ? event.activity->title.value_or("") : "";
}

std::string reasonOf(const QVActivityPushRemind& event) {
    return event.sign ? event.sign->reason.value_or("") : "";
}

// The kind is read as bit flags and the first match wins, so the order of the tests matters: a
// post carrying both the activity and the picture bit is announced as an activity. A post with
// none of these bits has no key.
std::optional<const char*> sharedPostKey(const QVPublishAtom& post) {
    const std::int32_t kind = post.getAtomType();
    if (kind & QVPublishAtom::kAtomActivity) {
        return "SHARE_ACTIVITY_MESSAGE_FORMAT";
    }
    if (kind & QVPublishAtom::kAtomVote) {
        return "SHARE_VOTE_MESSAGE_FORMAT";
    }
    if (kind & (QVPublishAtom::kAtomText | QVPublishAtom::kAtomPicture | QVPublishAtom::kAtomVoice)) {
        return "SHARE_BLOG_MESSAGE_FORMAT";
    }
    return std::nullopt;
}

}  // namespace

// Answers true at most once per kShakeInterval. A refused call leaves shakeStartTime_ alone, so
// the gap runs from the last accepted call; if refusals moved it too, a steady stream of messages
// would stay silent after the first.
bool QVChatsManager::calculateShakeInterval() {
    const Date now = AppContext::current().clock().now();
    if (shakeStartTime_) {
        // The distance is taken in both directions because the clock can be set back. With a start
        // of 12:00 and a clock now at 11:00, the gap counts as one hour; a plain subtraction would
        // give minus one hour and refuse until the clock had caught up.
        const Duration since = now > *shakeStartTime_ ? now - *shakeStartTime_ : *shakeStartTime_ - now;
        if (since < kShakeInterval) {
            return false;
        }
    }
    shakeStartTime_ = now;
    return true;
}

bool QVChatsManager::getNoDisturbState() const {
    return GlobalData::sharedInstance().user()->noDisturbState.value_or(false) && isBetweenTimeString();
}

bool QVChatsManager::isBetweenTimeString() const {
    // The people manager writes hours without a leading zero ("23:00-8:00"), the settings
    // screens with one; both read.
    const std::optional<QVNoDisturbPeriod> window = QVNoDisturbPeriod::read(
        GlobalData::sharedInstance().user()->noDisturbDateStr.value_or(QVNoDisturbPeriod::kDefaultText));
    // A window that cannot be read counts as no window, so notifications are let through rather
    // than held back.
    if (!window) {
        return false;
    }
    const Date now = AppContext::current().clock().now();
    const Date todayStart = getCustomDateWithHour(window->start.hour, window->start.minute, false);
    const Date todayEnd = getCustomDateWithHour(window->end.hour, window->end.minute, false);
    // Only the hours say whether the window spans midnight.
    if (window->end.hour < window->start.hour) {
        // Both ends lie on today's date, so either test is enough. For 23:00-8:00, 23:30 passes
        // the first, 02:00 passes the second, and 12:00 passes neither.
        return now > todayStart || now < todayEnd;
    }
    // Within one day both tests must hold, and a time exactly equal to either end is outside.
    return now > todayStart && now < todayEnd;
}

// Takes today's local date and replaces the time of day, with seconds at zero.
Date QVChatsManager::getCustomDateWithHour(int hour, int minute, bool isAnotherDay) {
    const std::time_t now = std::chrono::system_clock::to_time_t(AppContext::current().clock().now());
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    // The day may run past the end of the month: mktime turns January 32 into February 1.
    local.tm_mday += isAnotherDay ? 1 : 0;
    // A negative flag lets mktime work out daylight saving for the requested time. Keeping the
    // flag of the present moment could shift the result by an hour on a day the clocks change.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// More than a question: with the application active it also clears the badge, and does so before
// muting or the no-disturb window is looked at. Otherwise all three conditions must hold, and a
// notification setting that was never set counts as off.
bool QVChatsManager::mayNotify(bool muted) {
    UIApplication& application = UIApplication::sharedApplication();
    if (application.applicationState() == UIApplicationState::Active) {
        // The count and the icon are cleared together. Were only the icon cleared after five
        // notices, the next one would show 6 instead of 1.
        localUnReadMessageBadgeNumber_ = 0;
        application.setApplicationIconBadgeNumber(0);
        return false;
    }
    return !getNoDisturbState() && !muted && GlobalData::sharedInstance().user()->notification.value_or(false);
}

// Call only after mayNotify has answered true. The count rises before the text is looked at, so an
// event with an empty text raises the badge without showing a notification.
void QVChatsManager::raiseBadgeAndShow(const std::string& text) {
    ++localUnReadMessageBadgeNumber_;
    // The 64-bit count is capped before the cast, so a count above INT_MAX shows as INT_MAX
    // instead of wrapping to a negative number.
    UIApplication::sharedApplication().setApplicationIconBadgeNumber(
        static_cast<int>(std::min<std::int64_t>(localUnReadMessageBadgeNumber_, INT_MAX)));
    showLocalPushAlert(text);
}

void QVChatsManager::localPushAlert(const QVMessage& message, const QVConversation& conversation) {
    if (mayNotify(chatNoDisturbSetting(conversation))) {
        raiseBadgeAndShow(getLocalPushContent(message));
    }
}

std::string QVChatsManager::getLocalPushContent(const QVMessage& message) const {
    // A lambda, so the name is looked up only for the kinds whose sentence uses it here.
    const auto author = [&] { return message.getMsgAuthorDisplayName().value_or(""); };
    switch (message.content_type.value_or(-1)) {
        case QVMessage::kTextContent:
            return LocalizedFormat::string("TEXT_MESSAGE_FORMAT", {author(), message.text.value_or("")});
        case QVMessage::kPictureContent:
            return LocalizedFormat::string("IMAGE_MESSAGE_FORMAT", {author()});
        case QVMessage::kVoiceContent:
            return LocalizedFormat::string("AUDIO_MESSAGE_FORMAT", {author()});
        case QVMessage::kSharedPostContent:
            return getPublishMessageAlert(message).value_or("");
        case QVMessage::kSharedGroupContent:
            // Only share type 0 has a sentence; a group that cannot be found leaves its name
            // blank.
            if (message.getShareObjectType() == 0) {
                const auto group = message.getGroup();
                return LocalizedFormat::string("BACKUP_MESSAGE2_FORMAT",
                                               {author(), group ? group->getGroup_name() : ""});
            }
            return "";
        default:
            return "";
    }
}

// Empty both when the message has no post and when sharedPostKey knows no sentence for its kind;
// getLocalPushContent turns either into an empty text.
std::optional<std::string> QVChatsManager::getPublishMessageAlert(const QVMessage& message) const {
    const auto post = message.getPublishAtom();
    const std::optional<const char*> key = post ? sharedPostKey(*post) : std::nullopt;
    if (!key) {
        return std::nullopt;
    }
    return LocalizedFormat::string(*key, {message.getMsgAuthorDisplayName().value_or("")});
}

void QVChatsManager::localActivityAlert(std::int32_t action, const QVActivityPushRemind& activity) {
    // Activity events belong to no conversation, so no mute applies; the no-disturb window and the
    // user's notification setting still do.
    if (mayNotify(false)) {
        raiseBadgeAndShow(getActivityLocalPushContent(action, activity));
    }
}

void QVChatsManager::localFriendAlert(std::int32_t action, QVFriend& record) {
    if (mayNotify(false)) {
        raiseBadgeAndShow(getFriendLocalPushContent(action, record));
    }
}

// The order of the arguments has to match the placeholders of each localized format: 202, 204, 207
// and 210 pass a person and then the title, while 206, 212 and 214 begin with the title. Unknown
// actions give an empty text.
std::string QVChatsManager::getActivityLocalPushContent(std::int32_t action, const QVActivityPushRemind& event) {
    const std::string title = titleOf(event);
    switch (action) {
        case 202:
            return LocalizedFormat::string("ACTIVITY_INVITE_FORMAT", {displayNameOf(event.inviter), title});
        case 204:
            // Two levels can be missing: the membership record is checked here, the user inside it
            // by displayNameOf.
            return LocalizedFormat::string("ACTIVITY_QUIT_FORMAT",
                                           {displayNameOf(event.member ? event.member->member : nullptr), title});
        case 206:
            return LocalizedFormat::string(
                "ACTIVITY_REMIND_FORMAT",
                {title, event.activity ? event.activity->getActivityAlertTime().value_or("") : ""});
        case 207:
            return LocalizedFormat::string("ACTIVITY_CANCEL_FORMAT",
                                           {displayNameOf(event.activity ? event.activity->author : nullptr), title});
        case 209:
            return LocalizedFormat::string("BACKUP_MESSAGE1_FORMAT", {title});
        case 210:
            return LocalizedFormat::string("BACKUP_MESSAGE5_FORMAT", {displayNameOf(event.user), title});
        case 211:
            return LocalizedFormat::string("ACTIVITY_APPLY_APPROVED", {title});
        case 212:
            return LocalizedFormat::string("BACKUP_MESSAGE3_FORMAT", {title, reasonOf(event)});
        case 214:
            return LocalizedFormat::string("BACKUP_MESSAGE4_FORMAT", {title, reasonOf(event)});
        case 215:
            return LocalizedFormat::string("ACTIVITY_APPLY_COMMENT", {title});
        default:
            return "";
    }
}

std::string QVChatsManager::getFriendLocalPushContent(std::int32_t action, QVFriend& record) {
    switch (action) {
        case 101:
            return LocalizedFormat::string("FRIEND_INVITE_FORMAT", {record.getFriendDisplayName().value_or("")});
        case 102:
            return LocalizedFormat::string("FRIEND_APPROVE_FORMAT", {record.getFriendDisplayName().value_or("")});
        default:
            return "";
    }
}

void QVChatsManager::showLocalPushAlert(const std::string& text) {
    if (text.empty()) {
        return;
    }
    UILocalNotification notification;
    // A fire time of now has the system deliver the notification at once.
    notification.fireDate = AppContext::current().clock().now();
    notification.alertBody = text;
    notification.soundName = kDefaultSoundName;
    UIApplication::sharedApplication().scheduleLocalNotification(notification);
}

}  // namespace quelto
