/*
 * Ties the JSON keys of a push payload to the members they fill, in one table built at the first
 * call and shared afterwards.
 */
#include "chat/QVPushMessage.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVPushMessage>& QVPushMessage::jsonFields() {
    static const auto fields = JsonFields<QVPushMessage>()
                                   .required("type", &QVPushMessage::type)
                                   .optional("action", &QVPushMessage::action)
                                   .optional("data", &QVPushMessage::data);
    return fields;
}

}  // namespace quelto
