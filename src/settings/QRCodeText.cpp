/*
 * Writes the text of a check-in code and sorts scanned texts by the markers they contain.
 */
#include "settings/QRCodeText.h"

namespace quelto {

std::string QRCodeText::forCheckIn(const std::string& shareURL, std::int64_t checkInID, const std::string& code) {
    return shareURL + "&cid=" + std::to_string(checkInID) + "&code=" + code;
}

// The order decides when several markers occur: activity wins over check-in, and check-in over
// user.
QRCodeText::Kind QRCodeText::kindOf(const std::string& scanned) {
    if (scanned.find(kActivityMarker) != std::string::npos) {
        return Kind::Activity;
    }
    if (scanned.find(kCheckInMarker) != std::string::npos) {
        return Kind::CheckIn;
    }
    return scanned.find(kUserMarker) != std::string::npos ? Kind::User : Kind::None;
}

}  // namespace quelto
