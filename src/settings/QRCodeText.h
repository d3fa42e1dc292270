#pragma once
// The texts of the service's QR codes, which the QR card writes and the scanner reads. The
// server makes each share URL, a web address of the service's site; an activity's and a user's
// code is that URL unchanged, a check-in's adds its id and code. A scanned text is told apart
// only by the page it names, tested in the order activity, check-in, user, case-sensitively.

#include <cstdint>
#include <string>

namespace quelto {

class QRCodeText {
public:
    static constexpr const char* kActivityMarker = "/activity.html?";
    static constexpr const char* kCheckInMarker = "/checkin.html?";
    static constexpr const char* kUserMarker = "/user.html?";

    enum class Kind { None, Activity, CheckIn, User };

    // The share URL, then "&cid=" and the check-in's id, then "&code=" and its code; nothing
    // encoded (the URL already has a query).
    static std::string forCheckIn(const std::string& shareURL, std::int64_t checkInID, const std::string& code);
    static Kind kindOf(const std::string& scanned);
};

}  // namespace quelto
