/*
 * Maps the share record's keys through one shared static table; an absent `share_url` stays unset,
 * which QRURLGenerate hands on as no URL.
 */
#include "settings/QVShareQRObject.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVShareQRObject>& QVShareQRObject::jsonFields() {
    static const auto fields = JsonFields<QVShareQRObject>()
                                   .optional("id", &QVShareQRObject::id)
                                   .optional("share_url", &QVShareQRObject::share_url)
                                   .optional("create_time", &QVShareQRObject::create_time);
    return fields;
}

}  // namespace quelto
