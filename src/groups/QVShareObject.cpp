/*
 * Maps a shared card to its type number and group. Both keys are optional, and the type does not
 * steer parsing.
 */
#include "groups/QVShareObject.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"

namespace quelto {

const JsonFields<QVShareObject>& QVShareObject::jsonFields() {
    static const auto fields = JsonFields<QVShareObject>()
                                   .optional("obj_type", &QVShareObject::obj_type)
                                   .optional("obj", &QVShareObject::obj);
    return fields;
}

}  // namespace quelto
