/*
 * Sends a member's check-in and the author's closing of a round, then reads the answer. Both
 * completions first update the shared round, if there is one, and then call the caller's
 * completion with the outcome. answerCode reduces an outcome to the server's own code, which
 * sendCheckIn uses to update the round and resultOf uses to tell the screen what happened.
 */
#include "activities/QVCheckInRequests.h"

#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "publishing/QVActivityCheckIn.h"

namespace quelto {

namespace {

// Round 5 gives "/activity/sign/5/record/" with the check-in's tail and "/activity/sign/5/" with
// the empty tail of a stop.
std::string roundPath(std::int64_t roundID, const char* tail) {
    return NetWorkCore::urlWithPath("/activity/sign/" + std::to_string(roundID) + "/" + tail);
}

}  // namespace

void QVCheckInRequests::sendCheckIn(std::int64_t roundID, const std::string& code,
                                    std::shared_ptr<QVActivityCheckIn> round, Completion completion) {
    RestCall<QVActivityMemberCheckInResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = roundPath(roundID, "record/"),
                    .parameters = {{"code", code}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [round = std::move(round), completion = std::move(completion)](
                const RestCall<QVActivityMemberCheckInResponse>::Result& result) {
                const std::int32_t answered = answerCode(result);
                // "Already checked in" arrives as a failure but means the same for the round as a
                // success, so both mark it.
                if (round && (result.success || answered == kAlreadyCheckedIn)) {
                    round->isCheckedIn.set(true);
                } else if (round && answered == kRoundClosed) {
                    // Learning of the closing this way keeps the screens that share the round from
                    // showing it as open.
                    round->status.set(false);
                }
                if (completion) {
                    completion(result);
                }
            },
    }
        .send();
}

void QVCheckInRequests::sendStop(std::shared_ptr<QVActivityCheckIn> round, Completion completion) {
    // Read before the round is moved into the completion, which leaves the parameter null.
    const std::int64_t roundID = round ? round->id.value_or(0) : 0;
    RestCall<QVActivityCheckInResponse>{
        .request = {.method = HTTPMethod::PUT,
                    .url = roundPath(roundID, ""),
                    .parameters = {{"status", false}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [round = std::move(round), completion = std::move(completion)](
                const RestCall<QVActivityCheckInResponse>::Result& result) {
                if (round && result.success) {
                    round->status.set(false);
                }
                if (completion) {
                    completion(result);
                }
            },
    }
        .send();
}

std::int32_t QVCheckInRequests::answerCode(const RestRule::Outcome& outcome) {
    // For an HTTP failure `code` can be an HTTP status such as 404, which must not be mixed up
    // with a code of the service.
    return outcome.httpFailure ? 0 : outcome.code;
}

std::optional<QVCheckInRequests::Result> QVCheckInRequests::resultOf(const RestRule::Outcome& outcome) {
    if (outcome.success) {
        return Result::CheckedIn;
    }
    switch (answerCode(outcome)) {
        case kAlreadyCheckedIn:
            return Result::CheckedInBefore;
        case kRoundClosed:
            // Kept apart from Refused so the caller can treat a closed round differently from a
            // failed attempt.
            return std::nullopt;
        // Takes in a wrong code, a missing permission and the 0 of an unread or failed answer.
        default:
            return Result::Refused;
    }
}

}  // namespace quelto
