/*
 * Turns an object id and type into a share URL through one request. The three typed entry points
 * pick the id and type constant and pass them to generateQRURLForObject, whose completion reduces
 * the server's answer to an optional URL for the handle.
 */
#include "settings/QRURLGenerate.h"

#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "services/URLQuery.h"
#include "settings/QVShareQRObject.h"

namespace quelto {

// Activity 42, for example, asks for "/share/42/shareurl/?" followed by the query carrying
// object_type 3.
void QRURLGenerate::generateQRURLForObject(std::int64_t objectID, std::int32_t type, Handle handle) {
    RestCall<QVShareQRObjectResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/share/" + std::to_string(objectID) + "/shareurl/?" +
                                                    URLQuery{{"object_type", type}}.text())},
        .completion =
            [handle = std::move(handle)](const RestCall<QVShareQRObjectResponse>::Result& result) {
                if (!handle) {
                    return;
                }
                // A failed call, an absent response and null data all end as no URL; testing them
                // in this order keeps the dereference below valid.
                const bool made = result.success && result.response && result.response->data;
                handle(made ? result.response->data->share_url : std::nullopt);
            },
    }
        .send();
}

void QRURLGenerate::generateQRURLForUser(const QVUser& user, Handle handle) {
    generateQRURLForObject(user.id, kUserType, std::move(handle));
}

void QRURLGenerate::generateQRURLForCheckIn(const QVActivityCheckIn& checkIn, Handle handle) {
    // A check-in without an id is sent as object 0, so its handle still gets called.
    generateQRURLForObject(checkIn.id.value_or(0), kCheckInType, std::move(handle));
}

void QRURLGenerate::generateQRURLForActivity(const QVPublishAtom& activity, Handle handle) {
    generateQRURLForObject(activity.id, kActivityType, std::move(handle));
}

}  // namespace quelto
