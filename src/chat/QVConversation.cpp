/*
 * Maps a chat's row to its members and passes its face between threads. A writer swaps in a whole
 * face and a reader copies a whole one out, both under one mutex, so no reader sees fields of two
 * different faces.
 */
#include "chat/QVConversation.h"

#include <mutex>

#include "chat/QVMessage.h"
#include "core/JsonMapper.h"
#include "foundation/NSUUID.h"
#include "groups/QVGroup.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

QVConversation::QVConversation() : id(NSUUID().UUIDString()) {}

QVConversation::Face QVConversation::face() const {
    std::lock_guard hold(faceMutex_);
    return face_;
}

void QVConversation::publishFace(Face face) {
    // Set on the caller's own copy before the lock, so the mutex is held only for the move.
    face.published = true;
    std::lock_guard hold(faceMutex_);
    face_ = std::move(face);
}

const JsonFields<QVConversation>& QVConversation::jsonFields() {
    // Members not named here, such as the window and the cursor, are never part of a row.
    static const auto fields = JsonFields<QVConversation>()
                                   .required("id", &QVConversation::id)
                                   .optional("type", &QVConversation::type)
                                   .required("fromUser", &QVConversation::fromUser)
                                   .optional("toUserOrGroup", &QVConversation::toUserOrGroup)
                                   .optional("messagesCount", &QVConversation::messagesCount)
                                   .optional("draftMessage", &QVConversation::draftMessage);
    return fields;
}

}  // namespace quelto
