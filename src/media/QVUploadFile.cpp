/*
 * Ties the JSON keys of an upload grant to its members, in a table built on first use.
 */
#include "media/QVUploadFile.h"

#include "core/JsonMapper.h"

namespace quelto {

const JsonFields<QVUploadFile>& QVUploadFile::jsonFields() {
    static const auto fields = JsonFields<QVUploadFile>().required("id", &QVUploadFile::id).optional("url", &QVUploadFile::url);
    return fields;
}

}  // namespace quelto
