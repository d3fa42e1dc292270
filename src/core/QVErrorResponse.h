#pragma once
// The body of a failed request: its status and the server's explanation, both optional. Only
// meta.code is judged, so an explanation of another form (a bare text) is dropped, not fatal.

#include <memory>

#include "core/JsonFields.h"
#include "core/QVError.h"
#include "core/QVMeta.h"

namespace quelto {

class QVErrorResponse {
public:
    std::shared_ptr<QVMeta> meta;
    std::shared_ptr<QVError> data;

    static const JsonFields<QVErrorResponse>& jsonFields();
};

}  // namespace quelto
