#include "chat/QVConversation.h"

#include "chat/QVMessage.h"
#include "core/JsonMapper.h"
#include "foundation/NSUUID.h"
#include "people/QVUser.h"

namespace quelto {

QVConversation::QVConversation() : id(NSUUID().UUIDString()) {}

const JsonFields<QVConversation>& QVConversation::jsonFields() {
    static const auto fields = JsonFields<QVConversation>()
                                   .optional("id", &QVConversation::id)
                                   .optional("type", &QVConversation::type)
                                   .optional("fromUser", &QVConversation::fromUser)
                                   .optional("toUserOrGroup", &QVConversation::toUserOrGroup)
                                   .optional("messagesCount", &QVConversation::messagesCount)
                                   .optional("draftMessage", &QVConversation::draftMessage);
    return fields;
}

}  // namespace quelto
