// The state tests of an activity and its reminder time.

#include <chrono>

#include "core/IOS8601.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// Works out where an activity stands from the post's fields and the current time. Nothing is
// remembered between calls: each time test reads the clock again, so an answer can change without
// the post being touched. The small tests below feed the state line, which picks the first that
// holds, while the reminder is worked out from a parsed date instead of text.
constexpr std::int32_t kEnrolmentOpen = 0;
constexpr std::int32_t kEnrolmentClosed = 1;
constexpr std::int32_t kStarted = 2;
constexpr std::int32_t kCancelled = 3;
constexpr std::int32_t kEnded = 4;

Date now() { return AppContext::current().clock().now(); }

// The time texts are compared with now as plain text, the way the server's texts sort.
std::string nowText() { return IOS8601::toIOS8601String(now()); }

// An absent time is neither before nor after now, so a missing field never decides a state by
// itself.
bool isBeforeNow(const std::optional<std::string>& time) { return time && *time < nowText(); }

bool isAfterNow(const std::optional<std::string>& time) { return time && *time > nowText(); }

// An absent status equals none of the codes, not even 0 (open).
bool hasStatus(const QVPublishAtom& atom, std::int32_t status) { return atom.status.get() == status; }

}  // namespace

bool QVPublishAtom::isActivityCanceled() const { return hasStatus(*this, kCancelled); }

// Not the opposite of isActivityEnrollEnd: with status 0 and a deadline gone by both hold, and
// with neither field set both are false.
bool QVPublishAtom::isActivityEnrollBegin() const {
    return hasStatus(*this, kEnrolmentOpen) || isAfterNow(activityDetails.get().deadline);
}

bool QVPublishAtom::isActivityEnrollEnd() const {
    return hasStatus(*this, kEnrolmentClosed) || isBeforeNow(activityDetails.get().deadline);
}

bool QVPublishAtom::isActivityStarted() const {
    return hasStatus(*this, kStarted) || isBeforeNow(start_time);
}

bool QVPublishAtom::isActivityEnd() const { return hasStatus(*this, kEnded) || isBeforeNow(end_time); }

bool QVPublishAtom::isActivityMemeberOverflow() const {
    const std::int32_t most = max_count.value_or(0);
    // Full at the limit itself: with a limit of 20, the 20th member makes this true.
    return most != 0 && joined_count.get().value_or(0) >= most;
}

bool QVPublishAtom::isActivityCanShare() const {
    if (!isActivity()) {
        return false;
    }
    // Members need both flags to be present and true; the author needs neither.
    return (allow_invite == true && joined.get() == true) || isCreateBySelf();
}

// The order decides, as several tests can hold at once: a cancelled activity whose end has passed
// still reads as cancelled.
std::string QVPublishAtom::getActivityStatus() const {
    if (isActivityCanceled()) {
        return NSLocalizedString("MY_ACTIVITY_STATE_CANCEL");
    }
    if (end_time && isActivityEnd()) {
        return NSLocalizedString("MY_ACTIVITY_STATE_END");
    }
    if (isActivityStarted()) {
        return NSLocalizedString("MY_ACTIVITY_STATE_STARTED");
    }
    // Being full only shows while enrolment lasts; after that the deadline line replaces it.
    if (!isActivityEnrollEnd()) {
        return NSLocalizedString(isActivityMemeberOverflow() ? "PUBLIC_ATOM_ACTIVITY_MAX_COUNT"
                                                             : "MY_ACTIVITY_STATE_NO_START");
    }
    return NSLocalizedString("PUBLIC_ATOM_ACTIVITY_DEADLINE");
}

std::optional<std::string> QVPublishAtom::getActivityAlertTime() const {
    const std::optional<Date> start = IOS8601::dateFromISO8601(start_time);
    if (!start) {
        return std::nullopt;
    }
    const std::int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(*start - now()).count();
    // Whole hours, rounded down: 7199 seconds gives 1 hour, 3599 falls through to 59 minutes. A
    // start gone by gives zero or negative counts and so no text.
    if (const std::int64_t hours = seconds / 3600; hours >= 1) {
        return std::to_string(hours) + " " + NSLocalizedString("ACTIVITY_ALERT_TIME_HOUR");
    }
    if (const std::int64_t minutes = seconds / 60; minutes >= 1) {
        return std::to_string(minutes) + " " + NSLocalizedString("ACTIVITY_ALERT_TIME_MINUTE");
    }
    return std::nullopt;
}

}  // namespace quelto
