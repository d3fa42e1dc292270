/*
 * Extends the field table of QVGroupApplication with the thread under "comments", so one JSON
 * object carries both the application and its messages.
 */
#include "groups/QVGroupApplyComment.h"

#include "core/JsonMapper.h"
#include "groups/QVGroupApplyCommnet.h"

namespace quelto {

const JsonFields<QVGroupApplyComment>& QVGroupApplyComment::jsonFields() {
    static const auto fields = JsonFields<QVGroupApplyComment>()
                                   .inherit(QVGroupApplication::jsonFields())
                                   .optional("comments", &QVGroupApplyComment::comments);
    return fields;
}

}  // namespace quelto
