/*
 * Maps the JSON of one activity member onto its fields; every key is optional, so a record that
 * lacks some still maps.
 */
#include "people/QVActivityMember.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVActivityMember>& QVActivityMember::jsonFields() {
    // Built at the first call and shared afterwards; the language makes this initialization safe
    // when several threads arrive together.
    static const auto fields = JsonFields<QVActivityMember>()
                                   .optional("id", &QVActivityMember::id)
                                   .optional("status", &QVActivityMember::status)
                                   .optional("activity", &QVActivityMember::activity)
                                   .optional("join_code", &QVActivityMember::join_code)
                                   .optional("create_time", &QVActivityMember::create_time)
                                   .optional("update_time", &QVActivityMember::update_time)
                                   .optional("member", &QVActivityMember::member);
    return fields;
}

}  // namespace quelto
