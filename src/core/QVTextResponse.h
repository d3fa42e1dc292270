#pragma once
// A one-line answer: success is judged by `meta.code` alone; its `data` (usually a text) is
// carried but never read, so data of another form does not fail the answer.

#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "core/QVMeta.h"

namespace quelto {

class QVTextResponse {
public:
    std::shared_ptr<QVMeta> meta;
    std::optional<std::string> data;

    static const JsonFields<QVTextResponse>& jsonFields();
};

}  // namespace quelto
