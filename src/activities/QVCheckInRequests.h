#pragma once
// The requests about one check-in round that several screens send: a member's check-in with
// the round's code (the code keypad and the QR scanner) and the author's closing of a round
// (the round's page and the rounds list). Each writes what the server's answer means into the
// round shared by the screens (its `isCheckedIn`, its `status`) on the main thread before the
// completion runs there. The caller checks the network first. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/RestRule.h"

namespace quelto {

class QVActivityCheckIn;

class QVCheckInRequests {
public:
    static constexpr std::int32_t kNoPermission = 1000003;
    static constexpr std::int32_t kRepeat = 1000004;
    static constexpr std::int32_t kRoundClosed = 2010009;
    static constexpr std::int32_t kWrongCode = 2010010;
    static constexpr std::int32_t kAlreadyCheckedIn = 2010011;

    using Completion = std::function<void(const RestRule::Outcome& outcome)>;

    // What a member's check-in came to, as the keypad and the scanner tell the screen that
    // opened them: a check-in made before is not counted again.
    enum class Result { Refused, CheckedIn, CheckedInBefore };

    // POST "/activity/sign/<id>/record/" with {"code": code}. With `round` given (it has that
    // id): a success or "already checked in" marks the user checked in, "closed" closes it.
    static void sendCheckIn(std::int64_t roundID, const std::string& code, std::shared_ptr<QVActivityCheckIn> round,
                            Completion completion);
    // PUT "/activity/sign/<id>/" with {"status": false}; a success closes the round.
    static void sendStop(std::shared_ptr<QVActivityCheckIn> round, Completion completion);

    // The meta.code an answer carried; 0 for one that did not read, and for a request the HTTP
    // client failed (its error body says no more than that the check-in failed).
    static std::int32_t answerCode(const RestRule::Outcome& outcome);
    // What a check-in's answer came to; none when the round turned out closed.
    static std::optional<Result> resultOf(const RestRule::Outcome& outcome);
};

}  // namespace quelto
