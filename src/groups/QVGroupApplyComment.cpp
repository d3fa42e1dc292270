#include "groups/QVGroupApplyComment.h"

#include "core/JsonMapper.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplyCommnet.h"
#include "people/QVUser.h"

namespace quelto {

const JsonFields<QVGroupApplyComment>& QVGroupApplyComment::jsonFields() {
    static const auto fields = JsonFields<QVGroupApplyComment>()
                                   .required("id", &QVGroupApplyComment::id)
                                   .optional("type", &QVGroupApplyComment::type)
                                   .optional("group", &QVGroupApplyComment::group)
                                   .optional("user", &QVGroupApplyComment::user)
                                   .optional("status", &QVGroupApplyComment::status)
                                   .optional("create_time", &QVGroupApplyComment::create_time)
                                   .optional("comments", &QVGroupApplyComment::comments);
    return fields;
}

}  // namespace quelto
