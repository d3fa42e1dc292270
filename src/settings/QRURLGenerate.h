#pragma once
// Asks the server for the share URL of a thing shown as a QR code: a user (object type 1), one
// check-in of an activity (2) or an activity (3). The handle is called exactly once, on the
// main thread, with the URL or none: at once, before the call returns, when there is no
// network (its toast shows), else when the answer or the failure arrives (a failure's 401 then
// posts the token-expiry broadcast). Nothing is cached. Call on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quelto {

class QVActivityCheckIn;
class QVPublishAtom;
class QVUser;

class QRURLGenerate {
public:
    static constexpr std::int32_t kUserType = 1;
    static constexpr std::int32_t kCheckInType = 2;
    static constexpr std::int32_t kActivityType = 3;

    using Handle = std::function<void(const std::optional<std::string>& shareURL)>;

    static void generateQRURLForObject(std::int64_t objectID, std::int32_t type, Handle handle);
    static void generateQRURLForUser(const QVUser& user, Handle handle);
    static void generateQRURLForCheckIn(const QVActivityCheckIn& checkIn, Handle handle);
    static void generateQRURLForActivity(const QVPublishAtom& activity, Handle handle);
};

}  // namespace quelto
