/*
 * Turns the display state of an application into its localized text, and binds the JSON keys of an
 * alert to its members. The state passed in is the one
 * QVActivityRemindManager::getActivityApplyStatus works out, not the raw `apply_status` of the
 * wire.
 */
#include "activities/QVActivityRemind.h"

#include "activities/QVActivityApplyComment.h"
#include "core/JsonMapper.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

std::optional<std::string> QVActivityRemind::getStatusString(std::int32_t state) {
    // Indexed by the state itself, so the order must follow kStateAdded (0) to kStateApproved (4).
    // A new state needs a key here and a wider range check below.
    static constexpr const char* kStatusKeys[] = {"ACTIVITY_STATUS_ADDED", "ACTIVITY_STATUS_PENDING",
                                                  "ACTIVITY_STATUS_APPLYING", "ACTIVITY_STATUS_NOT_APPROVED",
                                                  "ACTIVITY_STATUS_APPROVED"};
    // Keeps the index inside the five keys: -1 and 5 give no text, while 2 gives the text of
    // ACTIVITY_STATUS_APPLYING.
    if (state < kStateAdded || state > kStateApproved) {
        return std::nullopt;
    }
    return NSLocalizedString(kStatusKeys[state]);
}

const JsonFields<QVActivityRemind>& QVActivityRemind::jsonFields() {
    // Filled once, on the first call; later calls return the same table.
    static const auto fields = JsonFields<QVActivityRemind>()
                                   .optional("id", &QVActivityRemind::id)
                                   .optional("join_code", &QVActivityRemind::join_code)
                                   .optional("type", &QVActivityRemind::type)
                                   .optional("owner", &QVActivityRemind::owner)
                                   .optional("sender", &QVActivityRemind::sender)
                                   .optional("activity", &QVActivityRemind::activity)
                                   .optional("sign", &QVActivityRemind::sign)
                                   .optional("comment", &QVActivityRemind::comment)
                                   .optional("create_time", &QVActivityRemind::create_time)
                                   .optional("apply_status", &QVActivityRemind::apply_status)
                                   .optional("comments", &QVActivityRemind::comments);
    return fields;
}

}  // namespace quelto
